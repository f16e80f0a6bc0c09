/*
 * Turns kit pieces already placed together, in Blueprints, maps, a selection or a kit sample, into
 * placement rules and saves them in the kit's profile. HandleLearnKitLayout reads the tool
 * arguments and calls LearnKitLayout, which gathers observations into one FLearnRun, gives them to
 * the four learners and the host analysis, then hands the run to one of two writers. What the user
 * teaches is merged into "overrides"; what the examples show replaces "learned" and carries the
 * overrides over. Reading must be finished before the learners start, and the host analysis must
 * be in the run before either writer. Failure travels in OutError, with an empty object as the
 * result.
 */
#include "Tools/Kit/Layout/CorvantisLearnKitLayout.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/Kit/Build/CorvantisPlacementGeometry.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Tools/Kit/CorvantisKitTools.h"
#include "Tools/Kit/Layout/CorvantisExampleReaders.h"
#include "Tools/Kit/Layout/CorvantisHostAnalysis.h"
#include "Tools/Kit/Layout/CorvantisLayoutLearners.h"
#include "Tools/Kit/Layout/CorvantisPlacementRules.h"
#include "Engine/Blueprint.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "UObject/UObjectGlobals.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformTime.h"
#include "Misc/DateTime.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <cmath>

namespace
{
// Set by SaveOrRestore, so both modes report a failed save in the same words.
const TCHAR* const ProfileWriteError = TEXT("Could not write the kit profile.");

// What one learning run read and learned, shared by both modes.
struct FLearnRun
{
	// Filled before the first read and not resized afterwards: ReadExample holds a reference to
	// its element, and the readers are handed the element's index.
	TArray<FExampleSource> Sources;
	// Sources past what is listed: counted, neither read nor kept.
	int32 SourcesLeftOut = 0;
	// Kit pieces from the used sources alone; a source that was turned down adds nothing here.
	TArray<FLayoutObservation> Observations;
	// This and the next three come from the learners and are null when the examples hold too
	// little of their kind, so the writers test each one before use.
	TSharedPtr<FJsonObject> Scatter;
	TSharedPtr<FJsonObject> Sequences;
	TSharedPtr<FJsonObject> Rooms;
	TSharedPtr<FJsonObject> Dressing;
	// Still empty when ReadAndAnalyze returns: LearnKitLayout fills it once it knows there is
	// something to analyze.
	FHostAnalysis Analysis;
	// Empty when no side got a vote; the writers then leave the field out.
	FString FacadeFront;
	// In FPlatformTime seconds, taken after the search for examples, so the reported time leaves
	// that search out.
	double Start = 0.0;
};

// A null object, a missing key and a value that is no array all give an empty list, so callers can
// loop without checks. The list is a copy, but its elements are shared with the object.
TArray<TSharedPtr<FJsonValue>> LearnArrayField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
	return Object.IsValid() && Object->TryGetArrayField(Key, Array) && Array ? *Array : TArray<TSharedPtr<FJsonValue>>();
}

// 0 also stands for a missing list, which is what the rule counts and message lines want.
int32 LearnArrayLength(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	return LearnArrayField(Object, Key).Num();
}

// A missing number reads as 0, so it can't be told from a stored 0.
double LearnNumberField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	double Value = 0.0;
	if (Object.IsValid())
	{
		Object->TryGetNumberField(Key, Value);
	}
	return Value;
}

// A missing text reads as empty. Host keys and mesh comparisons build on this, so two entries that
// both lack a field compare as equal in it.
FString LearnTextField(const TSharedPtr<FJsonObject>& Object, const TCHAR* Key)
{
	FString Value;
	if (Object.IsValid())
	{
		Object->TryGetStringField(Key, Value);
	}
	return Value;
}

// Copies one level deep: fields can be set on the copy without touching the source, but nested
// objects are still shared. LearnTaught therefore copies each level it changes. Editing the kit's
// own object instead would leave SaveOrRestore nothing unchanged to go back to.
TSharedRef<FJsonObject> CopyLearnFields(const TSharedPtr<FJsonObject>& Object)
{
	TSharedRef<FJsonObject> Copy = MakeShared<FJsonObject>();
	if (Object.IsValid())
	{
		Copy->Values = Object->Values;
	}
	return Copy;
}

TArray<TSharedPtr<FJsonValue>> LearnLineValues(const TArray<FString>& Lines)
{
	return MakeStringValueArray(Lines);
}

// Reads one example into the run; its notes and counters tell how it went.
void ReadExample(FLearnRun& Run, int32 Index, const FKitPieceMap& Pieces)
{
	// A reference, so that notes, counters and bUsed land in the run's own list.
	FExampleSource& Source = Run.Sources[Index];
	TArray<FLayoutObservation> Read;
	bool bRead = true;
	if (Source.Kind == TEXT("blueprint"))
	{
		// An asset's object path repeats the short name after the package: /Game/Kit/BP_Wall
		// becomes /Game/Kit/BP_Wall.BP_Wall.
		const FString ObjectPath = Source.Path + TEXT(".") + FPackageName::GetShortName(Source.Path);
		// The flags keep a Blueprint that fails to load from filling the log; the source's note
		// tells of it instead.
		const UBlueprint* Blueprint = LoadObject<UBlueprint>(nullptr, *ObjectPath, nullptr, LOAD_NoWarn | LOAD_Quiet);
		bRead = Blueprint != nullptr;
		ReadBlueprintExample(Blueprint, Index, Read);
	}
	else if (Source.Kind == TEXT("map"))
	{
		bRead = Source.ReadExampleMap(Index, Read);
	}
	else if (Source.Kind == TEXT("selection") || Source.Kind == TEXT("sample"))
	{
		ReadSelectionOrSample(Source.Kind == TEXT("sample"), Index, Read);
	}
	else
	{
		bRead = false;
	}
	if (!bRead)
	{
		// A reader may have left a more exact reason, which must not be overwritten.
		if (Source.Note.IsEmpty())
		{
			Source.Note = TEXT("could not be loaded");
		}
		return;
	}
	// Done before anything is counted, so the instance count, the distinct pieces and the showcase
	// test below look at kit pieces alone, however much else the level holds.
	Read.RemoveAll([&Pieces](const FLayoutObservation& Observation) { return !Pieces.Contains(Observation.MeshPath); });
	TSet<FString> Seen;
	for (const FLayoutObservation& Observation : Read)
	{
		Seen.Add(Observation.MeshPath);
	}
	// Set before the two rejections below, so a source that is turned down still reports what was
	// found in it.
	Source.InstancesRead = Read.Num();
	Source.PiecesSeen = Seen.Num();
	if (Read.Num() == 0)
	{
		Source.Note = TEXT("places none of the kit's pieces");
		return;
	}
	// Blueprints, selections and samples skip the showcase test: a small assembly may well use
	// each piece once.
	const bool bMap = Source.Kind == TEXT("map") || Source.Kind == TEXT("world_partition");
	// Each piece once or twice, set apart: a map that shows the kit off, not how it goes together.
	if (bMap && !Source.bMarked && Source.PiecesSeen * 2.2 > Source.InstancesRead)
	{
		// Reached when instances per distinct piece fall below 2.2. With 50 pieces, 100 instances
		// are a showcase (110 > 100), while 120 are a real layout (110 < 120). A map marked as an
		// example is used whatever its ratio.
		Source.Note = FString::Printf(TEXT("a showcase (%d pieces, %d instances: each piece once or twice, apart)"), Source.PiecesSeen, Source.InstancesRead);
		return;
	}
	// Reached only by a source that passed every test, so bUsed and the presence of its
	// observations go together.
	Source.bUsed = true;
	Run.Observations.Append(MoveTemp(Read));
}

// Collects the sources, reads them and runs the four learners. The host analysis isn't run here;
// the caller does it after checking that a taught run read something.
FLearnRun ReadAndAnalyze(const FKit& Kit, const FKitLearnOptions& Options, bool bTaught)
{
	FLearnRun Run;
	const FKitPieceMap Pieces = MakeKitPieceMap(Kit);
	if (bTaught)
	{
		// A taught run has exactly this one source, which LearnTaught relies on when it reads
		// Sources[0].
		FExampleSource& Source = Run.Sources.AddDefaulted_GetRef();
		// With both options set the sample wins, here and in the error text of LearnKitLayout.
		Source.Path = Options.bSample ? TEXT("the kit sample") : TEXT("your selection");
		Source.Kind = Options.bSample ? TEXT("sample") : TEXT("selection");
		Source.bMarked = true;
	}
	else
	{
		// The search also reports how many sources it left out, which goes into the profile and
		// the answer.
		Run.Sources = FindKitExamples(Kit, Options, &Run.SourcesLeftOut);
	}
	Run.Start = FPlatformTime::Seconds();
	for (int32 Index = 0; Index < Run.Sources.Num(); ++Index)
	{
		// A note at this point means the search already ruled the source out; it stays in the list
		// with its reason but isn't read.
		if (Run.Sources[Index].Note.IsEmpty())
		{
			ReadExample(Run, Index, Pieces);
		}
	}
	// Once, after the last read, and before the learners, which work from mesh paths and
	// transforms and not from the worlds.
	ReleaseExampleWorlds();

	// The learners match the two lists by index, so both are filled in the same loop and must keep
	// equal length and order.
	TArray<FString> Paths;
	TArray<FTransform> Transforms;
	Paths.Reserve(Run.Observations.Num());
	Transforms.Reserve(Run.Observations.Num());
	for (const FLayoutObservation& Observation : Run.Observations)
	{
		Paths.Add(Observation.MeshPath);
		Transforms.Add(Observation.Transform);
	}
	Run.Scatter = LearnScatter(Paths, Transforms, Kit);
	Run.Sequences = LearnSequences(Paths, Transforms, Kit);
	Run.Rooms = LearnRoomGrid(Paths, Transforms, Kit);
	Run.Dressing = LearnDressingRules(Paths, Transforms, Kit);
	return Run;
}

// Builds the source list shown to the user and stored in the profile, unused sources included,
// with the reason under "why". Sublevel counts, the mark and the reason appear only where they
// apply, so a reader must treat a missing one as zero, false or none.
TArray<TSharedPtr<FJsonValue>> MakeSourceObjects(const TArray<FExampleSource>& Sources)
{
	TArray<TSharedPtr<FJsonValue>> Out;
	for (const FExampleSource& Source : Sources)
	{
		TSharedPtr<FJsonObject> Object = MakeShared<FJsonObject>();
		Object->SetStringField(TEXT("package"), Source.Path);
		Object->SetStringField(TEXT("kind"), Source.Kind);
		Object->SetNumberField(TEXT("pieces"), Source.PieceCount);
		Object->SetNumberField(TEXT("instances"), Source.InstancesRead);
		Object->SetBoolField(TEXT("used"), Source.bUsed);
		if (Source.SublevelsRead > 0)
		{
			Object->SetNumberField(TEXT("sublevels"), Source.SublevelsRead);
		}
		if (Source.LevelInstancesRead > 0)
		{
			Object->SetNumberField(TEXT("level_instances"), Source.LevelInstancesRead);
		}
		if (Source.bMarked)
		{
			Object->SetBoolField(TEXT("marked_example"), true);
		}
		if (!Source.Note.IsEmpty())
		{
			Object->SetStringField(TEXT("why"), Source.Note);
		}
		Out.Add(MakeShared<FJsonValueObject>(Object));
	}
	return Out;
}

// The side most voted for; on equal counts the one voted for first.
FString VotedFacadeFront(const TMap<FString, int32>& Votes)
{
	// Stays empty when there are no votes, since only a count above 0 can win. The strict
	// comparison below keeps the earlier of two equals: A with 3 and then B with 3 gives A.
	FString Best;
	int32 BestCount = 0;
	for (const auto& Pair : Votes)
	{
		if (Pair.Value > BestCount)
		{
			Best = Pair.Key;
			BestCount = Pair.Value;
		}
	}
	return Best;
}

// Identifies a rule set by host piece and tier, joined as "host|tier", so teaching one tier of a
// host leaves its other tiers alone. An entry that is no object gives an empty key, which differs
// from the "|" of an object lacking both fields.
FString HostTierKey(const TSharedPtr<FJsonValue>& Value)
{
	const TSharedPtr<FJsonObject>* Object = nullptr;
	if (!Value.IsValid() || !Value->TryGetObject(Object) || !Object)
	{
		return FString();
	}
	return LearnTextField(*Object, TEXT("host")) + TEXT("|") + LearnTextField(*Object, TEXT("tier"));
}

// Adds up the "sets" of all proposed hosts: two hosts with 3 and 1 sets count as 4 rules. Entries
// that aren't objects are passed over.
int32 CountProposalSets(const TArray<TSharedPtr<FJsonValue>>& Hosts)
{
	int32 Sets = 0;
	for (const TSharedPtr<FJsonValue>& Host : Hosts)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Host.IsValid() && Host->TryGetObject(Object) && Object)
		{
			Sets += LearnArrayLength(*Object, TEXT("sets"));
		}
	}
	return Sets;
}

// Saving takes the whole kit, so the new placement has to be put in first and taken out again on
// failure. This works only if NewPlacement is a separate object from the kit's present one; both
// callers build a new one.
bool SaveOrRestore(FKit& Kit, const TSharedPtr<FJsonObject>& NewPlacement, FString& OutError)
{
	const TSharedPtr<FJsonObject> OldPlacement = Kit.Placement;
	Kit.Placement = NewPlacement;
	if (SaveKitProfile(Kit))
	{
		return true;
	}
	// The kit in memory stays what its file holds.
	Kit.Placement = OldPlacement;
	OutError = ProfileWriteError;
	return false;
}

// Merges the lesson into the overrides on copies, saves, then builds the answer. Hosts, roles and
// plant species merge entry by entry with earlier lessons, whereas dressing, rooms and sequences
// replace their earlier lesson as a whole. A part this run didn't learn keeps its old value.
TSharedPtr<FJsonObject> LearnTaught(FKit& Kit, const FKitLearnOptions& Options, FLearnRun& Run, FString& OutError)
{
	const FHostAnalysis& Analysis = Run.Analysis;
	TArray<FString> Explain = Analysis.Explain;
	int32 Rules = Analysis.RuleCount;
	// Starts from all present fields, so "learned" and "examples" survive a lesson.
	const TSharedRef<FJsonObject> Placement = CopyLearnFields(Kit.Placement);
	const TSharedPtr<FJsonObject> OldOverrides = GetJsonObjectField(Kit.Placement, TEXT("overrides"));
	const TSharedRef<FJsonObject> Overrides = CopyLearnFields(OldOverrides);

	// New host entries win over old ones with the same host and tier. If window|ground and
	// window|top were taught before and window|ground is taught now, the old window|top stays and
	// the new window|ground is appended.
	TSet<FString> NewKeys;
	for (const TSharedPtr<FJsonValue>& Host : Analysis.Hosts)
	{
		NewKeys.Add(HostTierKey(Host));
	}
	TArray<TSharedPtr<FJsonValue>> Taught;
	for (const TSharedPtr<FJsonValue>& Old : LearnArrayField(OldOverrides, TEXT("taught")))
	{
		if (!NewKeys.Contains(HostTierKey(Old)))
		{
			Taught.Add(Old);
		}
	}
	Taught.Append(Analysis.Hosts);
	Overrides->SetArrayField(TEXT("taught"), Taught);
	// Merged by key: a role taught now replaces that key's old one, and the others remain.
	const TSharedRef<FJsonObject> TaughtRoles = CopyLearnFields(GetJsonObjectField(OldOverrides, TEXT("taught_roles")));
	if (Analysis.Roles.IsValid())
	{
		for (const auto& Pair : Analysis.Roles->Values)
		{
			TaughtRoles->SetField(Pair.Key, Pair.Value);
		}
	}
	Overrides->SetObjectField(TEXT("taught_roles"), TaughtRoles);
	if (!Run.FacadeFront.IsEmpty())
	{
		Overrides->SetStringField(TEXT("facade_front"), Run.FacadeFront);
	}
	if (Run.Scatter.IsValid())
	{
		// Species merge by mesh. The new entries come first, then the old ones whose mesh wasn't
		// seen this time.
		const TArray<TSharedPtr<FJsonValue>> NewSpecies = LearnArrayField(Run.Scatter, TEXT("species"));
		TSet<FString> NewMeshes;
		for (const TSharedPtr<FJsonValue>& Species : NewSpecies)
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			if (Species.IsValid() && Species->TryGetObject(Object) && Object)
			{
				NewMeshes.Add(LearnTextField(*Object, TEXT("mesh")));
			}
		}
		TArray<TSharedPtr<FJsonValue>> Merged = NewSpecies;
		for (const TSharedPtr<FJsonValue>& Old : LearnArrayField(GetJsonObjectField(OldOverrides, TEXT("taught_scatter")), TEXT("species")))
		{
			const TSharedPtr<FJsonObject>* Object = nullptr;
			// Written as a negation so that an old entry that can't be read is kept, not dropped.
			if (!(Old.IsValid() && Old->TryGetObject(Object) && Object && NewMeshes.Contains(LearnTextField(*Object, TEXT("mesh")))))
			{
				Merged.Add(Old);
			}
		}
		const TSharedRef<FJsonObject> Scatter = MakeShared<FJsonObject>();
		Scatter->SetArrayField(TEXT("species"), Merged);
		Overrides->SetObjectField(TEXT("taught_scatter"), Scatter);
		Explain.Add(FString::Printf(TEXT("Learned how %d plants or rocks spread (density, spacing, clumps)."), NewSpecies.Num()));
		// Counts the species of this lesson, not the merged list, because the answer speaks of
		// what was just learned.
		Rules += NewSpecies.Num();
	}
	if (Run.Dressing.IsValid())
	{
		Overrides->SetObjectField(TEXT("taught_dressing"), Run.Dressing);
		const int32 Count = LearnArrayLength(Run.Dressing, TEXT("rules"));
		Explain.Add(FString::Printf(TEXT("Dressing: learned %d props next to the pieces they go with."), Count));
		Rules += Count;
	}
	if (Run.Rooms.IsValid())
	{
		Overrides->SetObjectField(TEXT("taught_grid"), Run.Rooms);
		// The room grid counts as one rule however much it holds. With 4 host rules, 3 species, 2
		// dressing rules, a grid and 5 track items the total is 15.
		Rules += 1;
		Explain.Add(FString::Printf(TEXT("Rooms: learned the floor module, walls (%.0f cm), doors %.0f%% and windows %.0f%% of the edge pieces."),
			LearnNumberField(Run.Rooms, TEXT("wall_height_cm")),
			LearnNumberField(Run.Rooms, TEXT("door_share")) * 100.0,
			LearnNumberField(Run.Rooms, TEXT("window_share")) * 100.0));
	}
	if (Run.Sequences.IsValid())
	{
		Overrides->SetObjectField(TEXT("taught_sequences"), Run.Sequences);
		const int32 Count = LearnArrayLength(Run.Sequences, TEXT("items"));
		Rules += Count;
		Explain.Add(FString::Printf(TEXT("Station: learned %d pieces along the track (%s every %.0f cm)."),
			Count,
			*LearnTextField(Run.Sequences, TEXT("track_name")),
			LearnNumberField(Run.Sequences, TEXT("track_step_cm"))));
	}
	Placement->SetObjectField(TEXT("overrides"), Overrides);
	if (!SaveOrRestore(Kit, Placement, OutError))
	{
		// OutError is already set, and that is what tells the caller; the object is merely
		// non-null.
		return MakeShared<FJsonObject>();
	}

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetStringField(TEXT("taught_from"), Run.Sources[0].Path);
	Result->SetNumberField(TEXT("instances_read"), Run.Observations.Num());
	Result->SetNumberField(TEXT("rules"), Rules);
	Result->SetArrayField(TEXT("explain"), LearnLineValues(Explain));
	Result->SetObjectField(TEXT("roles"), Analysis.Roles.IsValid() ? Analysis.Roles : MakeShared<FJsonObject>());
	// Must follow the save, as the status is described from the placement the kit holds now.
	Result->SetStringField(TEXT("status"), DescribePlacementStatus(Kit));
	Result->SetStringField(TEXT("next"),
		Rules > 0
			? TEXT(
				  "Saved as taught by the user (kept by every later learn_kit_layout). Tell them in plain words what was learned (explain); regenerate the city (regenerate_pcg) to see it.")
			: TEXT(
				  "No piece of the kit was placed next to another one there: nothing to learn. A rule needs a host piece (a window, a door hole, a sidewalk, a lamp pole) with the pieces that go with it touching it, as they should be."));
	return Result;
}

// Describes at most Count entries, in list order, joined by commas. An entry that isn't an object
// is handed on as an empty object and still uses up a place, so Describe can rely on a valid
// pointer.
FString JoinFirstLearned(const TArray<TSharedPtr<FJsonValue>>& Entries, int32 Count, TFunctionRef<FString(const TSharedPtr<FJsonObject>&)> Describe)
{
	TArray<FString> Parts;
	for (const TSharedPtr<FJsonValue>& Entry : Entries)
	{
		const TSharedPtr<FJsonObject>* Object = nullptr;
		if (Parts.Num() >= Count)
		{
			break;
		}
		Parts.Add(Describe(Entry.IsValid() && Entry->TryGetObject(Object) && Object ? *Object : MakeShared<FJsonObject>()));
	}
	return FString::Join(Parts, TEXT(", "));
}

// Adds a line for each learner that found something, worded for examples; LearnTaught writes its
// own lines. The numbers come back out of the learned JSON, so the field names here must match
// those the learners write.
void AddLearnerLines(const FLearnRun& Run, TArray<FString>& Explain)
{
	if (Run.Dressing.IsValid())
	{
		const TArray<TSharedPtr<FJsonValue>> Rules = LearnArrayField(Run.Dressing, TEXT("rules"));
		Explain.Add(FString::Printf(TEXT("Dressing: the examples put %d props next to large pieces (%s)."),
			Rules.Num(),
			*JoinFirstLearned(Rules,
				5,
				[](const TSharedPtr<FJsonObject>& Rule)
				{ return FString::Printf(TEXT("%s by %s"), *LearnTextField(Rule, TEXT("prop_name")), *LearnTextField(Rule, TEXT("host_name"))); })));
	}
	if (Run.Rooms.IsValid())
	{
		Explain.Add(FString::Printf(
			TEXT(
				"Rooms: over %.0f m2 of floor the examples use walls %.0f cm tall, doors on %.0f%% and windows on %.0f%% of the edge pieces, %d kinds of furniture."),
			LearnNumberField(Run.Rooms, TEXT("floor_area_m2")),
			LearnNumberField(Run.Rooms, TEXT("wall_height_cm")),
			LearnNumberField(Run.Rooms, TEXT("door_share")) * 100.0,
			LearnNumberField(Run.Rooms, TEXT("window_share")) * 100.0,
			LearnArrayLength(Run.Rooms, TEXT("furniture"))));
	}
	if (Run.Sequences.IsValid())
	{
		const TArray<TSharedPtr<FJsonValue>> Items = LearnArrayField(Run.Sequences, TEXT("items"));
		// The JSON number is a double while %d needs an int32, hence the conversion.
		Explain.Add(FString::Printf(TEXT("Station: along %d runs of %s the examples repeat %d pieces (%s)."),
			SaturatingTruncToInt32(LearnNumberField(Run.Sequences, TEXT("runs"))),
			*LearnTextField(Run.Sequences, TEXT("track_name")),
			Items.Num(),
			*JoinFirstLearned(Items,
				6,
				[](const TSharedPtr<FJsonObject>& Item)
				{
					const FString Mode = LearnTextField(Item, TEXT("mode"));
					// Any mode other than "continuous" and "end" is worded as periodic, with its
					// period.
					const FString Words = Mode == TEXT("continuous") ? FString(TEXT("end to end"))
						: Mode == TEXT("end")                        ? FString(TEXT("at the ends"))
																	 : FString::Printf(TEXT("every %.0f cm"), LearnNumberField(Item, TEXT("period_cm")));
					return FString::Printf(TEXT("%s %s"), *LearnTextField(Item, TEXT("name")), *Words);
				})));
	}
	if (Run.Scatter.IsValid())
	{
		Explain.Add(
			FString::Printf(TEXT("Nature: learned how %d plants or rocks spread over %.0f m2 of the examples (density, spacing, clumps, near the trees)."),
				LearnArrayLength(Run.Scatter, TEXT("species")),
				LearnNumberField(Run.Scatter, TEXT("area_m2"))));
	}
}

// One row per observation, as the readers delivered it; false when the file was not written.
bool WriteLayoutDump(const FKit& Kit, const FLearnRun& Run)
{
	TArray<TSharedPtr<FJsonValue>> Rows;
	Rows.Reserve(Run.Observations.Num());
	for (const FLayoutObservation& Observation : Run.Observations)
	{
		const FVector L = Observation.Transform.GetLocation();
		const FRotator R = Observation.Transform.Rotator();
		TSharedPtr<FJsonObject> Row = MakeShared<FJsonObject>();
		// The short keys keep a file with one row per placement small: mesh name, location,
		// rotation as pitch, yaw, roll, and source index. Scale isn't written.
		Row->SetStringField(TEXT("m"), GetMeshNameFromPath(Observation.MeshPath));
		Row->SetArrayField(TEXT("l"), MakeNumberTriple(L.X, L.Y, L.Z));
		Row->SetArrayField(TEXT("r"), MakeNumberTriple(R.Pitch, R.Yaw, R.Roll));
		Row->SetNumberField(TEXT("s"), Observation.SourceIndex);
		Rows.Add(MakeShared<FJsonValueObject>(Row));
	}
	const TSharedRef<FJsonObject> Dump = MakeShared<FJsonObject>();
	Dump->SetArrayField(TEXT("rows"), Rows);
	FString Text;
	FJsonSerializer::Serialize(Dump, TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	const FString Path = GetLayoutDumpPath(Kit);
	// Creates the missing parent folders too, since the dump folder may not exist on the first
	// run.
	IFileManager::Get().MakeDirectory(*FPaths::GetPath(Path), true);
	return FFileHelper::SaveStringToFile(Text, *Path, FFileHelper::EEncodingOptions::ForceUTF8WithoutBOM);
}

// Replaces the whole "learned" part with this run's result, even if no example was usable, then
// builds the answer. Unlike LearnTaught it merges nothing with the previous "learned".
TSharedPtr<FJsonObject> LearnFromExamples(FKit& Kit, const FKitLearnOptions& Options, FLearnRun& Run, FString& OutError)
{
	const FHostAnalysis& Analysis = Run.Analysis;
	TArray<FString> Explain = Analysis.Explain;
	// A copy, because proposals may take its place below while Analysis.Hosts must go on telling
	// what was really observed.
	TArray<TSharedPtr<FJsonValue>> Hosts = Analysis.Hosts;
	bool bProposals = false;
	int32 Rules = Analysis.RuleCount;
	if (Hosts.Num() == 0)
	{
		Hosts = ProposeFacadeCompanions(Kit, Run.FacadeFront, Explain);
		bProposals = Hosts.Num() > 0;
		// Proposals stand in for the hosts: they are the rules the kit now has, as the status line
		// and the panel count them.
		Rules = CountProposalSets(Hosts);
	}
	// Looks at Analysis.Hosts, not the local list, which may now hold proposals. If no host was
	// found but pieces were counted on a storey, the result can have proposals and still not be
	// heuristic, because the storey usage was observed.
	const bool bHeuristic = Analysis.Hosts.Num() == 0 && Analysis.StoreyUsage[0].Num() == 0 && Analysis.StoreyUsage[1].Num() == 0;
	// After the proposals, so that the host lines come before the learners' lines in the
	// explanation.
	AddLearnerLines(Run, Explain);

	const TSharedRef<FJsonObject> Learned = MakeShared<FJsonObject>();
	if (!Run.FacadeFront.IsEmpty())
	{
		Learned->SetStringField(TEXT("facade_front"), Run.FacadeFront);
	}
	Learned->SetBoolField(TEXT("proposals"), bProposals);
	if (Run.Dressing.IsValid())
	{
		Learned->SetObjectField(TEXT("dressing"), Run.Dressing);
	}
	if (Run.Rooms.IsValid())
	{
		Learned->SetObjectField(TEXT("grid"), Run.Rooms);
	}
	if (Run.Sequences.IsValid())
	{
		Learned->SetObjectField(TEXT("sequences"), Run.Sequences);
	}
	if (Run.Scatter.IsValid())
	{
		Learned->SetObjectField(TEXT("scatter"), Run.Scatter);
	}
	Learned->SetNumberField(TEXT("version"), 1);
	Learned->SetStringField(TEXT("learned_at"), FDateTime::UtcNow().ToIso8601());
	Learned->SetBoolField(TEXT("heuristic"), bHeuristic);
	// Built once and used in both the profile and the answer, so the two can't differ.
	const TArray<TSharedPtr<FJsonValue>> SourceObjects = MakeSourceObjects(Run.Sources);
	Learned->SetArrayField(TEXT("sources"), SourceObjects);
	if (Run.SourcesLeftOut > 0)
	{
		Learned->SetNumberField(TEXT("sources_left_out"), Run.SourcesLeftOut);
	}
	Learned->SetArrayField(TEXT("hosts"), Hosts);
	Learned->SetObjectField(TEXT("tiers"), Analysis.Tiers.IsValid() ? Analysis.Tiers : MakeShared<FJsonObject>());
	const TSharedPtr<FJsonObject> Roles = Analysis.Roles.IsValid() ? Analysis.Roles : MakeShared<FJsonObject>();
	Learned->SetObjectField(TEXT("roles"), Roles);
	Learned->SetArrayField(TEXT("suggestions"), Analysis.Suggestions);
	Learned->SetArrayField(TEXT("explain"), LearnLineValues(Explain));

	// Starts empty, not as a copy: "learned" is new, "overrides" and "examples" are carried over
	// below, and any other field of the old placement is dropped. A new field that must outlive a
	// learning run has to be carried over here as well.
	const TSharedRef<FJsonObject> Placement = MakeShared<FJsonObject>();
	Placement->SetObjectField(TEXT("learned"), Learned);
	const TSharedPtr<FJsonObject> Overrides = GetJsonObjectField(Kit.Placement, TEXT("overrides"));
	// What the user taught is passed on unchanged, so sharing the object needs no copy.
	Placement->SetObjectField(TEXT("overrides"), Overrides.IsValid() ? Overrides : MakeShared<FJsonObject>());
	const TSharedPtr<FJsonValue> Examples = Kit.Placement.IsValid() ? Kit.Placement->TryGetField(TEXT("examples")) : nullptr;
	if (Examples.IsValid())
	{
		Placement->SetField(TEXT("examples"), Examples);
	}
	if (!SaveOrRestore(Kit, Placement, OutError))
	{
		return MakeShared<FJsonObject>();
	}

	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	if (Options.bDump)
	{
		// Written only after the profile was saved. A dump that fails is told in a field of the
		// answer and doesn't make the run fail, as the rules are already stored.
		if (WriteLayoutDump(Kit, Run))
		{
			Result->SetStringField(TEXT("dump"), FPaths::ConvertRelativePathToFull(GetLayoutDumpPath(Kit)));
		}
		else
		{
			Result->SetStringField(TEXT("dump_error"), TEXT("Could not write the layout dump."));
		}
	}
	int32 Used = 0;
	for (const FExampleSource& Source : Run.Sources)
	{
		Used += Source.bUsed ? 1 : 0;
	}
	Result->SetStringField(TEXT("kit"), Kit.Name);
	Result->SetArrayField(TEXT("sources"), SourceObjects);
	if (Run.SourcesLeftOut > 0)
	{
		Result->SetNumberField(TEXT("sources_left_out"), Run.SourcesLeftOut);
		Result->SetStringField(TEXT("sources_note"),
			FString::Printf(TEXT("%d more sources were given or found than one answer lists: they were neither read nor listed."), Run.SourcesLeftOut));
	}
	Result->SetNumberField(TEXT("instances_read"), Run.Observations.Num());
	Result->SetNumberField(TEXT("rules"), Rules);
	// Includes proposed hosts, so it can be above 0 when nothing was observed.
	Result->SetNumberField(TEXT("hosts_with_rules"), Hosts.Num());
	// Rounded to a tenth: 12.34 s gives floor(123.9) / 10 = 12.3. It covers reading, learning,
	// saving and the dump.
	Result->SetNumberField(TEXT("seconds"), std::floor((FPlatformTime::Seconds() - Run.Start) * 10.0 + 0.5) / 10.0);
	Result->SetObjectField(TEXT("roles"), Roles);
	Result->SetArrayField(TEXT("explain"), LearnLineValues(Explain));
	Result->SetArrayField(TEXT("suggestions"), Analysis.Suggestions);
	Result->SetBoolField(TEXT("heuristic"), bHeuristic);
	Result->SetStringField(TEXT("status"), DescribePlacementStatus(Kit));
	Result->SetBoolField(TEXT("proposals"), bProposals);
	Result->SetStringField(TEXT("next"),
		bHeuristic
			? TEXT(
				  "No Blueprint or level of the kit places its pieces together, so the rules are only proposed from names and shapes (explain says which). Check them before building: build_kit_sample puts a small sample in the level and returns a picture of it. Tell the user what you see and that they can teach the kit: correct the sample in the editor and press Learn from the sample, select pieces placed the way they go and use Teach the kit (right click), mark one of their levels as an example, or just tell you where things go (set_kit_placement with anchor).")
			: TEXT(
				  "Tell the user in plain words what was learned (explain) and the suggestions; ask before changing a role they set by hand. Then build_pcg_city: the rules are placed on the generated city when it finishes."));
	// Tells apart sources that were all turned down, whose reasons are in the list, from finding
	// no source at all.
	if (Used == 0)
	{
		Result->SetStringField(TEXT("note"),
			Run.Sources.Num() > 0 ? TEXT("No example was usable (see sources and why).")
								  : TEXT("No Blueprint or map of the project places this kit's pieces."));
	}
	return Result;
}
} // namespace

// Used for writing the dump and for naming it in the answer, so both mean the same file. One file
// per kit name: a later dump overwrites the earlier one.
FString GetLayoutDumpPath(const FKit& Kit)
{
	return FPaths::ProjectSavedDir() + TEXT("Norwenthal/LayoutDump/") + MakeKitFileName(Kit.Name) + TEXT(".json");
}

// Runs one learning pass and saves it in the kit's profile; a selection or a sample makes it a
// taught run. The result is never null, so callers must look at OutError to see whether it worked.
TSharedPtr<FJsonObject> LearnKitLayout(FKit& Kit, const FKitLearnOptions& Options, FString& OutError)
{
	// Cleared first because an empty error is the sign of success; text left from an earlier call
	// would read as a failure.
	OutError.Empty();
	const bool bTaught = Options.bSelection || Options.bSample;
	FLearnRun Run = ReadAndAnalyze(Kit, Options, bTaught);
	// An empty lesson is an error and leaves the profile as it was. An empty run over examples
	// goes on, since proposals can still be made from the kit itself.
	if (bTaught && Run.Observations.Num() == 0)
	{
		OutError = Options.bSample
			? TEXT("There is no kit sample in the open level: build_kit_sample makes one.")
			: TEXT("Nothing of the kit is selected: select the pieces placed the way they go (a window with its balcony, a lamp on a sidewalk) and try again.");
		return MakeShared<FJsonObject>();
	}
	// The thresholds depend on the mode, as a lesson is a single arrangement while examples can
	// show the same pairing many times.
	Run.Analysis = AnalyzeHostsAndCompanions(Run.Observations, Run.Sources, Kit, GetLayoutThresholds(bTaught), Kit.GetStoreyCm());
	Run.FacadeFront = VotedFacadeFront(Run.Analysis.FacadeVotes);
	return bTaught ? LearnTaught(Kit, Options, Run, OutError) : LearnFromExamples(Kit, Options, Run, OutError);
}

// Turns the tool's arguments into options, runs the learning and adds facade inserts and the
// summary from the kit's stored analysis. Bad arguments are answered before anything is read or
// saved.
FCorvantisToolResult HandleLearnKitLayout(const TSharedPtr<FJsonObject>& Args)
{
	FKit Kit;
	FCorvantisToolResult Failure;
	if (!ResolveKitArgs(Args, Kit, Failure))
	{
		return Failure;
	}
	const FString TooLong = FindTooLongNameArg(Args, {TEXT("sources")});
	if (!TooLong.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::BadArgs, TooLong);
	}
	FKitLearnOptions Options;
	Options.Sources = GetStringListArg(Args, TEXT("sources"));
	double MaxMaps = 0.0;
	if (Args.IsValid())
	{
		// An argument that is absent or of the wrong type leaves the option at the default set in
		// FKitLearnOptions.
		Args->TryGetBoolField(TEXT("maps"), Options.bMaps);
		Args->TryGetBoolField(TEXT("blueprints"), Options.bBlueprints);
		Args->TryGetBoolField(TEXT("dump"), Options.bDump);
		Args->TryGetBoolField(TEXT("selection"), Options.bSelection);
		Args->TryGetBoolField(TEXT("sample"), Options.bSample);
		// Clamped before rounding: a huge number must not overflow the whole number it becomes.
		if (Args->TryGetNumberField(TEXT("max_maps"), MaxMaps) && !std::isnan(MaxMaps))
		{
			// Halves round up: 2.5 gives 3, 40 gives 12 and -1 gives 0. NaN is kept out above,
			// because the clamp's comparisons wouldn't stop it and converting it to int32 is
			// undefined.
			Options.MaxMaps = (int32)std::floor(FMath::Clamp(MaxMaps, 0.0, 12.0) + 0.5);
		}
	}
	FString Error;
	const TSharedPtr<FJsonObject> Result = LearnKitLayout(Kit, Options, Error);
	// Checked before the result is used, which on failure is an empty object and not null.
	if (!Error.IsEmpty())
	{
		return MakeToolError(CorvantisToolCode::Failed, Error);
	}
	FKit Reloaded;
	FString Ignored;
	// These are extras: if the kit can't be loaded again or has no analysis, the answer goes out
	// without them, as the learning itself has already been saved.
	if (LoadKit(Kit.Name, Reloaded, Ignored) && Reloaded.Analysis.IsValid())
	{
		const TSharedPtr<FJsonObject> Facade = GetJsonObjectField(Reloaded.Analysis, TEXT("facade"));
		const TSharedPtr<FJsonValue> Inserts = Facade.IsValid() ? Facade->TryGetField(TEXT("inserts")) : nullptr;
		if (Inserts.IsValid())
		{
			Result->SetField(TEXT("inserts"), Inserts);
		}
		const TSharedPtr<FJsonValue> Summary = Reloaded.Analysis->TryGetField(TEXT("summary"));
		if (Summary.IsValid())
		{
			Result->SetField(TEXT("summary"), Summary);
		}
	}
	return MarkToolOk(Result);
}

// The property names must match the keys the handler reads. The defaults given in the texts are
// only words for the caller; the values themselves come from FKitLearnOptions, so a change there
// needs the text changed too.
void RegisterLearnKitLayoutTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties Learn;
	Learn.Add(TEXT("kit"), StringProp(TEXT("A saved kit profile name. Empty: the kit active in the Corvantis panel.")));
	Learn.Add(TEXT("folder"), StringProp(TEXT("Or the kit's folder, e.g. /Game/MyKit.")));
	Learn.Add(TEXT("folders"), StringArrayProp(TEXT("Several libraries as one kit.")));
	Learn.Add(TEXT("sources"),
		StringArrayProp(TEXT("Only these maps or Blueprints (package paths). Empty: every Blueprint and map of the project that places the kit's pieces.")));
	Learn.Add(TEXT("maps"), BoolProp(TEXT("Read the kit's maps. Default true.")));
	Learn.Add(TEXT("blueprints"), BoolProp(TEXT("Read the Blueprints that assemble the kit's pieces. Default true.")));
	Learn.Add(TEXT("max_maps"), NumberProp(TEXT("Maps read at most (the ones that use the most pieces). Default 3.")));
	Learn.Add(TEXT("dump"), BoolProp(TEXT("Also save every placement read to Saved/Norwenthal/LayoutDump/<kit>.json, for the developer.")));
	Learn.Add(TEXT("selection"),
		BoolProp(TEXT("Learn from the pieces the user selected in the open level, placed the way they go (taught by the user: kept by every later learn).")));
	Learn.Add(TEXT("sample"), BoolProp(TEXT("Learn from the kit sample (build_kit_sample) as the user corrected it (taught by the user).")));
	// Designated initializers have to follow the order in which the struct declares its members,
	// so a new one must go in its declared place.
	Registry.Add({
		.Name = TEXT("learn_kit_layout"),
		.Description = TEXT(
			"Learn where each piece of a kit goes from the kit's own examples: the Blueprints that assemble its pieces (a building floor, a traffic light) and the levels its author built with it (their sublevels, level instances, One File Per Actor and World Partition levels included), or from what the user teaches (selection, sample). A piece placed with another one again and again becomes a rule in the host piece's frame (a balcony and its railing on a window, a door inside a door hole, the lamps on a traffic light pole), per storey (ground, upper, top), with how often; and how often each facade piece is used on each storey. Saved in the kit profile: the grammar picks the pieces the author used where the author used them, and every generated city gets the rules placed on it. Showcase maps (each piece once) are skipped. Once per kit, after analyze_kit; it can take a minute with big maps."),
		.Properties = Learn,
		.bLongRunning = true,
		.Handler = &HandleLearnKitLayout,
	});
}
