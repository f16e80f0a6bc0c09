// Placing many actors from assets in one undo step, and moving many actors in another.
#include "ActorFactories/ActorFactory.h"
#include "Tools/Level/CorvantisActorIndex.h"
#include "Tools/Level/CorvantisAssetTools.h"
#include "Settings/CorvantisSettingsReaders.h"
#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolRegistry.h"
#include "Tools/CorvantisToolResult.h"
#include "Dom/JsonValue.h"
#include "Editor.h"
#include "EngineUtils.h"
#include "GameFramework/Actor.h"
#include "Math/RandomStream.h"
#include "ScopedTransaction.h"

#include <cmath>

#define LOCTEXT_NAMESPACE "Corvantis"

namespace
{
using FJsonArray = TArray<TSharedPtr<FJsonValue>>;

struct FSpawnPlan
{
	int32 ItemIndex = 0;
	TSharedPtr<FJsonObject> Item;
	TArray<FPlaceableAsset> Assets;
	int32 CountX = 1;
	int32 CountY = 1;
};

// The editor world and the call's items for a batch tool; false with the error that ends the call.
bool OpenBatch(const TSharedPtr<FJsonObject>& Arguments, UWorld*& OutWorld, const FJsonArray*& OutItems, FCorvantisToolResult& OutRefusal)
{
	OutWorld = RequireEditorWorld(OutRefusal);
	if (!OutWorld)
	{
		return false;
	}
	OutItems = nullptr;
	if (!Arguments.IsValid() || !Arguments->TryGetArrayField(TEXT("items"), OutItems) || !OutItems || OutItems->Num() == 0)
	{
		OutRefusal = MakeToolError(CorvantisToolCode::BadRequest, TEXT("items must be a non-empty array."));
		return false;
	}
	return true;
}

TSharedPtr<FJsonObject> WithErrors(const TSharedPtr<FJsonObject>& Result, const FJsonArray& Errors)
{
	if (Errors.Num() > 0)
	{
		Result->SetArrayField(TEXT("errors"), Errors);
	}
	return Result;
}

FCorvantisToolResult WithErrors(FCorvantisToolResult Failure, const FJsonArray& Errors)
{
	if (Errors.Num() > 0)
	{
		Failure.With(TEXT("errors"), MakeShared<FJsonValueArray>(Errors));
	}
	return Failure;
}

// "count_x"/"count_y": fraction dropped (saturating), at most the batch limit, below 1 becomes 1.
int32 ReadCount(const TSharedPtr<FJsonObject>& Item, const TCHAR* Key, int32 Limit)
{
	return FMath::Clamp(SaturatingTruncToInt32(GetNumberArg(Item, Key, 1.0)), 1, Limit);
}

// The seed as an int32 with the fraction dropped; outside the int32 range it counts as INT32_MIN.
int32 ReadSeed(const TSharedPtr<FJsonObject>& Item, int32 ItemIndex)
{
	int32 Seed = 0;
	return TryTruncToInt32(GetNumberArg(Item, TEXT("seed"), (double)ItemIndex + 1.0), Seed) ? Seed : INT32_MIN;
}

bool HasNumber(const TSharedPtr<FJsonObject>& Item, const TCHAR* Key)
{
	double Ignored = 0.0;
	return Item.IsValid() && Item->HasField(Key) && Item->TryGetNumberField(Key, Ignored);
}

// The actor's largest side at scale 1, from its bounds at its present scale; 0 without bounds.
double LargestUnscaledSideCm(const AActor* Actor)
{
	const FBox Box = Actor->GetComponentsBoundingBox(/*bNonColliding=*/true);
	const FVector Scale = Actor->GetActorScale3D();
	double Largest = 0.0;
	if (Box.IsValid)
	{
		const FVector Size = Box.GetSize();
		for (const TPair<double, double>& Axis :
			{TPair<double, double>(Size.X, Scale.X), TPair<double, double>(Size.Y, Scale.Y), TPair<double, double>(Size.Z, Scale.Z)})
		{
			if (FMath::Abs(Axis.Value) > 1e-8)
			{
				Largest = FMath::Max(Largest, Axis.Key / FMath::Abs(Axis.Value));
			}
		}
	}
	return Largest;
}

// An item's switch only when it is a JSON boolean: the engine's bool reader would also take 1 or
// "yes", and a switch like "ground" must not turn on from a stray number.
bool ReadSwitch(const TSharedPtr<FJsonObject>& Item, const TCHAR* Key)
{
	return Item.IsValid() && Item->HasTypedField<EJson::Boolean>(Key) && Item->GetBoolField(Key);
}

// A scale is taken only while what it makes still fits in the world: the actor's largest side at
// scale 1 times the scale may not exceed the distance from the origin to the world's edge. An actor
// without a measurable size counts as 1 cm, so its scale is bounded all the same.
bool CheckScaleFitsWorld(const TSharedPtr<FJsonObject>& Item, const TCHAR* Key, double LargestSideCm, FString& OutError)
{
	if (!HasNumber(Item, Key) || IsInsideWorld(FVector(FMath::Abs(GetNumberArg(Item, Key, 1.0)) * FMath::Max(LargestSideCm, 1.0), 0.0, 0.0)))
	{
		return true;
	}
	OutError = OutsideWorldError(Key);
	return false;
}

// Every number the item turns into a location, rotation, scale, count or step is finite, and the
// grid it describes, and each scale, stays inside the world; otherwise the text that names the member.
bool CheckItemNumbers(const FSpawnPlan& Plan, FString& OutError)
{
	const TSharedPtr<FJsonObject>& Item = Plan.Item;
	for (const TCHAR* Key : {TEXT("x"),
			 TEXT("y"),
			 TEXT("z"),
			 TEXT("step_x"),
			 TEXT("step_y"),
			 TEXT("jitter"),
			 TEXT("yaw"),
			 TEXT("pitch"),
			 TEXT("roll"),
			 TEXT("yaw_snap"),
			 TEXT("scale"),
			 TEXT("sx"),
			 TEXT("sy"),
			 TEXT("sz"),
			 TEXT("scale_min"),
			 TEXT("scale_max"),
			 TEXT("count_x"),
			 TEXT("count_y")})
	{
		double Ignored = 0.0;
		if (!ReadFiniteNumberArg(Item, Key, 0.0, Ignored, OutError))
		{
			return false;
		}
	}
	// The farthest copies, with the jitter on top (drawn in single precision, as the layout draws it).
	const double Jitter = FMath::Max(0.0, GetNumberArg(Item, TEXT("jitter"), 0.0));
	const double Spread = (double)(float)Jitter;
	struct FAxis
	{
		const TCHAR* Key;
		const TCHAR* StepKey;
		int32 Count;
	};
	for (const FAxis& Axis : {FAxis{TEXT("x"), TEXT("step_x"), Plan.CountX}, FAxis{TEXT("y"), TEXT("step_y"), Plan.CountY}})
	{
		const double Start = GetNumberArg(Item, Axis.Key, 0.0);
		const double Last = Start + (double)(Axis.Count - 1) * GetNumberArg(Item, Axis.StepKey, 0.0);
		for (const double Reach : {Start - Spread, Start + Spread, Last - Spread, Last + Spread})
		{
			if (!IsInsideWorld(FVector(Reach, 0.0, 0.0)))
			{
				OutError = OutsideWorldError(FString::Printf(TEXT("%s, %s and jitter"), Axis.Key, Axis.StepKey));
				return false;
			}
		}
	}
	if (!IsInsideWorld(FVector(0.0, 0.0, GetNumberArg(Item, TEXT("z"), 0.0))))
	{
		OutError = OutsideWorldError(TEXT("z"));
		return false;
	}
	double LargestSideCm = 0.0;
	for (const FPlaceableAsset& Asset : Plan.Assets)
	{
		LargestSideCm = FMath::Max(LargestSideCm, Asset.bSizeKnown ? FMath::Max(FMath::Max(Asset.SizeCm.X, Asset.SizeCm.Y), Asset.SizeCm.Z) : 0.0);
	}
	for (const TCHAR* Key : {TEXT("scale"), TEXT("sx"), TEXT("sy"), TEXT("sz"), TEXT("scale_min"), TEXT("scale_max")})
	{
		if (!CheckScaleFitsWorld(Item, Key, LargestSideCm, OutError))
		{
			return false;
		}
	}
	// A random scale multiplies the item's own one, so the two together must fit as well.
	if (HasNumber(Item, TEXT("scale_min")) && HasNumber(Item, TEXT("scale_max")))
	{
		const double Scale = GetNumberArg(Item, TEXT("scale"), 1.0);
		const double Largest = FMath::Max(FMath::Max(FMath::Abs(GetNumberArg(Item, TEXT("sx"), Scale)), FMath::Abs(GetNumberArg(Item, TEXT("sy"), Scale))),
			FMath::Abs(GetNumberArg(Item, TEXT("sz"), Scale)));
		const double Random = FMath::Max(FMath::Abs(GetNumberArg(Item, TEXT("scale_min"), 1.0)), FMath::Abs(GetNumberArg(Item, TEXT("scale_max"), 1.0)));
		if (!IsInsideWorld(FVector(Largest * Random * FMath::Max(LargestSideCm, 1.0), 0.0, 0.0)))
		{
			OutError = OutsideWorldError(TEXT("scale_min and scale_max with scale, sx, sy, sz"));
			return false;
		}
	}
	return true;
}

// First pass for one item: its asset paths resolved, or the text that rejects it.
bool PlanItem(const TSharedPtr<FJsonObject>& Item, FAssetCache& Cache, FSpawnPlan& OutPlan, FString& OutError)
{
	TArray<FString> Paths;
	const FString Single = GetStringArg(Item, TEXT("asset"));
	if (!Single.IsEmpty())
	{
		Paths.Add(Single);
	}
	const FJsonArray* Many = nullptr;
	if (Item->TryGetArrayField(TEXT("assets"), Many) && Many)
	{
		for (const TSharedPtr<FJsonValue>& Entry : *Many)
		{
			if (Entry.IsValid() && Entry->Type == EJson::String && !Entry->AsString().TrimStartAndEnd().IsEmpty())
			{
				Paths.Add(Entry->AsString());
			}
		}
	}
	if (Paths.Num() == 0)
	{
		OutError = TEXT("asset (or assets) is required");
		return false;
	}
	for (const FString& Path : Paths)
	{
		const FPlaceableAsset Asset = Cache.FindOrLoad(Path);
		if (!Asset.Error.IsEmpty())
		{
			OutError = Asset.Error;
			return false;
		}
		if (!Asset.Factory)
		{
			OutError = FString::Printf(TEXT("%s cannot be placed in a level"), *Asset.Path);
			return false;
		}
		OutPlan.Assets.Add(Asset);
	}
	return true;
}
} // namespace

FCorvantisToolResult HandleSpawnActors(const TSharedPtr<FJsonObject>& Arguments)
{
	UWorld* World = nullptr;
	const FJsonArray* Items = nullptr;
	FCorvantisToolResult Refusal;
	if (!OpenBatch(Arguments, World, Items, Refusal))
	{
		return Refusal;
	}
	const int32 Limit = GetMaxBatchItems();

	FAssetCache Cache;
	TArray<FSpawnPlan> Plans;
	FJsonArray Errors;
	int32 Failed = 0;
	int64 Total = 0;
	for (int32 ItemIndex = 0; ItemIndex < Items->Num(); ++ItemIndex)
	{
		const TSharedPtr<FJsonValue>& Value = (*Items)[ItemIndex];
		if (!Value.IsValid() || Value->Type != EJson::Object)
		{
			AddItemError(Errors, ItemIndex, TEXT("item is not an object"));
			++Failed;
			continue;
		}
		FSpawnPlan Plan;
		Plan.ItemIndex = ItemIndex;
		Plan.Item = Value->AsObject();
		FString Error;
		if (!PlanItem(Plan.Item, Cache, Plan, Error))
		{
			AddItemError(Errors, ItemIndex, Error);
			++Failed;
			continue;
		}
		Plan.CountX = ReadCount(Plan.Item, TEXT("count_x"), Limit);
		Plan.CountY = ReadCount(Plan.Item, TEXT("count_y"), Limit);
		if (!CheckItemNumbers(Plan, Error))
		{
			AddItemError(Errors, ItemIndex, Error);
			++Failed;
			continue;
		}
		if (!FitsInAName(GetStringArg(Plan.Item, TEXT("folder"))))
		{
			AddItemError(Errors, ItemIndex, TooLongForANameError(TEXT("folder")));
			++Failed;
			continue;
		}
		Total += (int64)Plan.CountX * Plan.CountY;
		Plans.Add(Plan);
	}
	if (Total > Limit)
	{
		return MakeToolError(CorvantisToolCode::TooMany,
			FString::Printf(TEXT("This call would create %lld actors; the limit is %d per call. Split it into smaller calls."), Total, Limit));
	}
	if (Plans.Num() == 0)
	{
		return WithErrors(MakeToolError(CorvantisToolCode::BadRequest, TEXT("No valid items to place.")), Errors);
	}

	FLabelAllocator Labels;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		Labels.UsedLabels.Add(It->GetActorLabel().ToLower());
	}
	ULevel* Level = World->GetCurrentLevel();
	TArray<AActor*> Created;
	FJsonArray Ids;
	FJsonArray Sample;
	FString ResultFolder;
	FScopedTransaction Transaction(LOCTEXT("SpawnActors", "Corvantis Spawn Actors"));

	for (int32 PlanIndex = 0; PlanIndex < Plans.Num(); ++PlanIndex)
	{
		const FSpawnPlan& Plan = Plans[PlanIndex];
		const TSharedPtr<FJsonObject>& Item = Plan.Item;
		const double X0 = GetNumberArg(Item, TEXT("x"), 0.0);
		const double Y0 = GetNumberArg(Item, TEXT("y"), 0.0);
		const double Z0 = GetNumberArg(Item, TEXT("z"), 0.0);
		const double StepX = GetNumberArg(Item, TEXT("step_x"), 0.0);
		const double StepY = GetNumberArg(Item, TEXT("step_y"), 0.0);
		const double Jitter = FMath::Max(0.0, GetNumberArg(Item, TEXT("jitter"), 0.0));
		const double Yaw0 = GetNumberArg(Item, TEXT("yaw"), 0.0);
		const double Pitch = GetNumberArg(Item, TEXT("pitch"), 0.0);
		const double Roll = GetNumberArg(Item, TEXT("roll"), 0.0);
		const double YawSnap = FMath::Max(0.0, GetNumberArg(Item, TEXT("yaw_snap"), 0.0));
		const bool bRandomYaw = ReadSwitch(Item, TEXT("random_yaw"));
		const double Scale = GetNumberArg(Item, TEXT("scale"), 1.0);
		const double ScaleX = GetNumberArg(Item, TEXT("sx"), Scale);
		const double ScaleY = GetNumberArg(Item, TEXT("sy"), Scale);
		const double ScaleZ = GetNumberArg(Item, TEXT("sz"), Scale);
		const bool bRandomScale = HasNumber(Item, TEXT("scale_min")) && HasNumber(Item, TEXT("scale_max"));
		const double ScaleMin = GetNumberArg(Item, TEXT("scale_min"), 1.0);
		const double ScaleMax = GetNumberArg(Item, TEXT("scale_max"), 1.0);
		const bool bGround = ReadSwitch(Item, TEXT("ground"));
		const FString LabelArg = GetStringArg(Item, TEXT("label"));
		FString Folder = GetStringArg(Item, TEXT("folder"));
		if (Folder.IsEmpty())
		{
			Folder = TEXT("Corvantis");
		}
		if (PlanIndex == 0)
		{
			ResultFolder = Folder;
		}
		const bool bTryExact = (int64)Plan.CountX * Plan.CountY == 1 && !LabelArg.IsEmpty();
		FRandomStream Stream(ReadSeed(Item, Plan.ItemIndex));
		bool bReportedRefusal = false;

		for (int32 Row = 0; Row < Plan.CountY; ++Row)
		{
			for (int32 Column = 0; Column < Plan.CountX; ++Column)
			{
				const FPlaceableAsset* Asset = &Plan.Assets[0];
				if (Plan.Assets.Num() >= 2)
				{
					const int32 Pick = (int32)(Stream.GetFraction() * (float)Plan.Assets.Num());
					Asset = &Plan.Assets[FMath::Min(Pick, Plan.Assets.Num() - 1)];
				}
				double X = X0 + Column * StepX;
				double Y = Y0 + Row * StepY;
				if (Jitter > 0.0)
				{
					const float H = (float)Jitter;
					X += -H + Stream.GetFraction() * 2.0f * H;
					Y += -H + Stream.GetFraction() * 2.0f * H;
				}
				double SX = ScaleX;
				double SY = ScaleY;
				double SZ = ScaleZ;
				if (bRandomScale)
				{
					const float Lo = (float)FMath::Min(ScaleMin, ScaleMax);
					const float Hi = (float)FMath::Max(ScaleMin, ScaleMax);
					const float S = Lo + Stream.GetFraction() * (Hi - Lo);
					SX *= S;
					SY *= S;
					SZ *= S;
				}
				double Yaw = Yaw0;
				if (YawSnap > 0.0)
				{
					const int32 Steps = FMath::Max(1, SaturatingTruncToInt32(std::floor(360.0f / (float)YawSnap + 0.5f)));
					Yaw = Yaw0 + std::floor(Stream.GetFraction() * (float)Steps) * YawSnap;
				}
				else if (bRandomYaw)
				{
					Yaw = Yaw0 + Stream.GetFraction() * 360.0f;
				}
				double Z = Z0;
				if (bGround)
				{
					double GroundZ = Z0;
					if (!TraceGroundZ(World, X, Y, Created, GroundZ))
					{
						GroundZ = Z0;
					}
					Z = GroundZ + SZ * Asset->PivotToBottomCm;
				}

				// A rest on the ground can still carry a finite item past the world's edge, and the
				// random draws must not turn finite members into infinite ones.
				FString CopyRefusal;
				if (!IsInsideWorld(FVector(X, Y, Z)))
				{
					CopyRefusal = OutsideWorldError(TEXT("scale, sz and ground"));
				}
				else if (!FMath::IsFinite(SX) || !FMath::IsFinite(SY) || !FMath::IsFinite(SZ))
				{
					CopyRefusal = NotFiniteError(TEXT("scale_min and scale_max with scale, sx, sy, sz"));
				}
				else if (!FMath::IsFinite(Yaw))
				{
					CopyRefusal = NotFiniteError(TEXT("yaw with yaw_snap or random_yaw"));
				}
				if (!CopyRefusal.IsEmpty())
				{
					++Failed;
					if (!bReportedRefusal)
					{
						AddItemError(Errors, Plan.ItemIndex, CopyRefusal);
						bReportedRefusal = true;
					}
					continue;
				}
				FActorSpawnParameters Params;
				Params.ObjectFlags = RF_Transactional;
				const FTransform Transform(FRotator(Pitch, Yaw, Roll), FVector(X, Y, Z), FVector(SX, SY, SZ));
				AActor* Actor = Asset->Factory->CreateActor(Asset->Object, Level, Transform, Params);
				if (!Actor)
				{
					++Failed;
					if (!bReportedRefusal)
					{
						AddItemError(Errors, Plan.ItemIndex, FString::Printf(TEXT("could not place %s"), *Asset->Name));
						bReportedRefusal = true;
					}
					continue;
				}
				const FString Label = Labels.Allocate(LabelArg.IsEmpty() ? Asset->Name : LabelArg, bTryExact);
				Actor->SetActorLabel(Label, /*bMarkDirty=*/true);
				// The editor refuses some labels ("None", blank, over-long) and the actor keeps its
				// factory label, which another actor may have: it gets the numbered asset name it would
				// have had without a label, so that every label the call gives is still its own. The
				// refused label was never given, so it stays free.
				if (!Actor->GetActorLabel().Equals(Label, ESearchCase::CaseSensitive))
				{
					Labels.UsedLabels.Remove(Label.ToLower());
					Actor->SetActorLabel(Labels.Allocate(Asset->Name, false), /*bMarkDirty=*/true);
				}
				Actor->SetFolderPath(FName(*Folder));
				Created.Add(Actor);
				Ids.Add(MakeShared<FJsonValueString>(Actor->GetName()));
				if (Sample.Num() < 5)
				{
					Sample.Add(MakeShared<FJsonValueString>(Actor->GetActorLabel()));
				}
			}
		}
	}

	if (Created.Num() == 0)
	{
		Transaction.Cancel();
		return WithErrors(MakeToolError(CorvantisToolCode::SpawnFailed, TEXT("No actor could be placed.")), Errors);
	}
	GEditor->RedrawLevelEditingViewports();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("created"), Created.Num());
	Result->SetNumberField(TEXT("failed"), Failed);
	Result->SetStringField(TEXT("state"), Failed > 0 ? TEXT("partial") : TEXT("completed"));
	Result->SetStringField(TEXT("folder"), ResultFolder);
	Result->SetArrayField(TEXT("ids"), Ids);
	Result->SetArrayField(TEXT("sample"), Sample);
	return Failed > 0 ? FCorvantisToolResult::Partial(Result, Errors) : MarkToolOk(WithErrors(Result, Errors));
}

FCorvantisToolResult HandleSetTransforms(const TSharedPtr<FJsonObject>& Arguments)
{
	UWorld* World = nullptr;
	const FJsonArray* Items = nullptr;
	FCorvantisToolResult Refusal;
	if (!OpenBatch(Arguments, World, Items, Refusal))
	{
		return Refusal;
	}
	const int32 Limit = GetMaxBatchItems();
	if (Items->Num() > Limit)
	{
		return MakeToolError(CorvantisToolCode::TooMany, FString::Printf(TEXT("%d items sent; the limit is %d per call."), Items->Num(), Limit));
	}

	const FActorIndex Index = BuildActorIndex(World);
	FScopedTransaction Transaction(LOCTEXT("SetTransforms", "Corvantis Set Transforms"));
	FJsonArray Errors;
	int32 Updated = 0;
	int32 Failed = 0;
	for (int32 ItemIndex = 0; ItemIndex < Items->Num(); ++ItemIndex)
	{
		const TSharedPtr<FJsonValue>& Value = (*Items)[ItemIndex];
		const TSharedPtr<FJsonObject> Item = Value.IsValid() && Value->Type == EJson::Object ? Value->AsObject() : nullptr;
		const FString ActorText = GetStringArg(Item, TEXT("actor"));
		if (ActorText.IsEmpty())
		{
			AddItemError(Errors, ItemIndex, TEXT("actor is required"));
			++Failed;
			continue;
		}
		AActor* Actor = FindActorInIndex(Index, ActorText);
		if (!Actor)
		{
			AddItemError(Errors, ItemIndex, FString::Printf(TEXT("no actor matched %s"), *ActorText));
			++Failed;
			continue;
		}
		const USceneComponent* Root = Actor->GetRootComponent();
		// Each member counts only when present as a number; absent ones leave that part unchanged.
		// Every one is read before anything changes, so that a refused item leaves the actor as it was.
		FString Refusal;
		auto Number = [&Item, &Refusal](const TCHAR* Key, double& InOut)
		{
			if (!Refusal.IsEmpty() || !HasNumber(Item, Key))
			{
				return false;
			}
			return ReadFiniteNumberArg(Item, Key, InOut, InOut, Refusal);
		};

		FVector Location = Root ? Root->GetComponentLocation() : FVector::ZeroVector;
		Number(TEXT("x"), Location.X);
		Number(TEXT("y"), Location.Y);
		Number(TEXT("z"), Location.Z);
		FVector Move = FVector::ZeroVector;
		Number(TEXT("dx"), Move.X);
		Number(TEXT("dy"), Move.Y);
		Number(TEXT("dz"), Move.Z);

		FRotator Rotation = Root ? Root->GetComponentRotation() : FRotator::ZeroRotator;
		Number(TEXT("pitch"), Rotation.Pitch);
		Number(TEXT("yaw"), Rotation.Yaw);
		Number(TEXT("roll"), Rotation.Roll);
		double Turn = 0.0;
		Number(TEXT("dyaw"), Turn);
		Rotation.Yaw += Turn;

		FVector Scale = Actor->GetActorScale3D();
		double Uniform = 0.0;
		if (Number(TEXT("scale"), Uniform))
		{
			Scale = FVector(Uniform, Uniform, Uniform);
		}
		Number(TEXT("sx"), Scale.X);
		Number(TEXT("sy"), Scale.Y);
		Number(TEXT("sz"), Scale.Z);
		const double LargestSideCm = LargestUnscaledSideCm(Actor);
		for (const TCHAR* Key : {TEXT("scale"), TEXT("sx"), TEXT("sy"), TEXT("sz")})
		{
			if (Refusal.IsEmpty())
			{
				CheckScaleFitsWorld(Item, Key, LargestSideCm, Refusal);
			}
		}
		if (Refusal.IsEmpty() && !IsInsideWorld(Location + Move))
		{
			Refusal = OutsideWorldError(TEXT("x, y, z, dx, dy, dz"));
		}
		if (Refusal.IsEmpty() && !FMath::IsFinite(Rotation.Yaw))
		{
			Refusal = NotFiniteError(TEXT("yaw + dyaw"));
		}
		if (!Refusal.IsEmpty())
		{
			AddItemError(Errors, ItemIndex, Refusal);
			++Failed;
			continue;
		}
		Actor->Modify();
		Actor->SetActorLocation(Location + Move, false, nullptr, ETeleportType::None);
		Actor->SetActorRotation(Rotation, ETeleportType::None);
		Actor->SetActorScale3D(Scale);
		++Updated;
	}
	if (Updated == 0)
	{
		Transaction.Cancel();
		return WithErrors(MakeToolError(CorvantisToolCode::NotFound, TEXT("No actor matched.")), Errors);
	}
	GEditor->RedrawLevelEditingViewports();
	TSharedPtr<FJsonObject> Result = MakeShared<FJsonObject>();
	Result->SetNumberField(TEXT("updated"), Updated);
	Result->SetNumberField(TEXT("failed"), Failed);
	WithErrors(Result, Errors);
	return MarkToolOk(Result);
}

void RegisterSpawnTools(FCorvantisToolRegistry& Registry)
{
	FToolProperties SpawnItem;
	SpawnItem.Add(TEXT("asset"), StringProp(TEXT("Asset path from list_assets.")));
	SpawnItem.Add(TEXT("assets"), StringArrayProp(TEXT("Several asset paths; each copy picks one at random (seeded). Use this for variety.")));
	SpawnItem.Add(TEXT("x"), NumberProp(TEXT("Start X in centimetres.")));
	SpawnItem.Add(TEXT("y"), NumberProp(TEXT("Start Y in centimetres.")));
	SpawnItem.Add(TEXT("z"), NumberProp(TEXT("Pivot height in cm. With ground=true it is only the fallback ground height.")));
	SpawnItem.Add(TEXT("yaw"), NumberProp(TEXT("Rotation around Z in degrees.")));
	SpawnItem.Add(TEXT("pitch"), NumberProp(TEXT("Degrees.")));
	SpawnItem.Add(TEXT("roll"), NumberProp(TEXT("Degrees.")));
	SpawnItem.Add(TEXT("scale"), NumberProp(TEXT("Uniform scale (default 1).")));
	SpawnItem.Add(TEXT("sx"), NumberProp(TEXT("Scale on X (overrides scale).")));
	SpawnItem.Add(TEXT("sy"), NumberProp(TEXT("Scale on Y.")));
	SpawnItem.Add(TEXT("sz"), NumberProp(TEXT("Scale on Z.")));
	SpawnItem.Add(TEXT("count_x"), NumberProp(TEXT("Copies along X (default 1). With count_y this makes a grid.")));
	SpawnItem.Add(TEXT("count_y"), NumberProp(TEXT("Copies along Y (default 1).")));
	SpawnItem.Add(TEXT("step_x"), NumberProp(TEXT("Distance in cm between copies along X.")));
	SpawnItem.Add(TEXT("step_y"), NumberProp(TEXT("Distance in cm between copies along Y.")));
	SpawnItem.Add(TEXT("jitter"), NumberProp(TEXT("Random offset of up to this many cm on X and Y for each copy.")));
	SpawnItem.Add(TEXT("random_yaw"), BoolProp(TEXT("Give each copy a random rotation around Z.")));
	SpawnItem.Add(TEXT("yaw_snap"), NumberProp(TEXT("Random rotation in steps of this many degrees (e.g. 90 for buildings facing a street).")));
	SpawnItem.Add(TEXT("scale_min"), NumberProp(TEXT("With scale_max: each copy gets a random uniform scale in this range.")));
	SpawnItem.Add(TEXT("scale_max"), NumberProp(TEXT("See scale_min.")));
	SpawnItem.Add(TEXT("seed"), NumberProp(TEXT("Random seed. The same seed gives the same layout.")));
	SpawnItem.Add(TEXT("ground"), BoolProp(TEXT("Rest each copy on the surface under it (terrain, roads, floors) with its lowest point on the ground.")));
	SpawnItem.Add(TEXT("label"), StringProp(TEXT("Name for the actors; copies get _001, _002... Default is the asset name.")));
	SpawnItem.Add(TEXT("folder"), StringProp(TEXT("World Outliner folder to put them in. Default Corvantis.")));
	FToolProperties Spawn;
	Spawn.Add(TEXT("items"),
		ObjectArrayProp(
			TEXT("What to place. Each item is one asset (or a list of assets) and may expand into a grid with count_x/count_y/step_x/step_y."), SpawnItem));
	Registry.Add({
		.Name = TEXT("spawn_actors"),
		.Description = TEXT(
			"Place many actors in ONE call and ONE undo step. Describe rows, grids and variation with count_x/count_y/step_x/step_y, assets, jitter, yaw_snap, scale_min/scale_max and seed instead of listing every actor. Use ground=true to rest things on terrain. Build a whole district per call (roads, buildings, props as separate items), not one actor per call. Returns how many were created and their ids. Distances are centimetres."),
		.Properties = Spawn,
		.Required = {TEXT("items")},
		.bLongRunning = true,
		.Handler = &HandleSpawnActors,
	});

	FToolProperties TransformItem;
	TransformItem.Add(TEXT("actor"), StringProp(TEXT("Actor label or id.")));
	TransformItem.Add(TEXT("x"), NumberProp(TEXT("Set X (cm).")));
	TransformItem.Add(TEXT("y"), NumberProp(TEXT("Set Y (cm).")));
	TransformItem.Add(TEXT("z"), NumberProp(TEXT("Set Z (cm).")));
	TransformItem.Add(TEXT("dx"), NumberProp(TEXT("Move by this many cm on X.")));
	TransformItem.Add(TEXT("dy"), NumberProp(TEXT("Move by this many cm on Y.")));
	TransformItem.Add(TEXT("dz"), NumberProp(TEXT("Move by this many cm on Z.")));
	TransformItem.Add(TEXT("yaw"), NumberProp(TEXT("Set rotation around Z (degrees).")));
	TransformItem.Add(TEXT("pitch"), NumberProp(TEXT("Set pitch (degrees).")));
	TransformItem.Add(TEXT("roll"), NumberProp(TEXT("Set roll (degrees).")));
	TransformItem.Add(TEXT("dyaw"), NumberProp(TEXT("Rotate by this many degrees around Z.")));
	TransformItem.Add(TEXT("scale"), NumberProp(TEXT("Set uniform scale.")));
	TransformItem.Add(TEXT("sx"), NumberProp(TEXT("Set scale on X.")));
	TransformItem.Add(TEXT("sy"), NumberProp(TEXT("Set scale on Y.")));
	TransformItem.Add(TEXT("sz"), NumberProp(TEXT("Set scale on Z.")));
	FToolProperties Transforms;
	Transforms.Add(TEXT("items"), ObjectArrayProp(TEXT("One entry per actor. Only the fields you give change; the rest stay as they are."), TransformItem));
	Registry.Add({
		.Name = TEXT("set_transforms"),
		.Description = TEXT("Move, rotate and scale many actors in ONE call and ONE undo step. Use x/y/z to place absolutely and dx/dy/dz to nudge."),
		.Properties = Transforms,
		.Required = {TEXT("items")},
		.bLongRunning = true,
		.Handler = &HandleSetTransforms,
	});
}

#undef LOCTEXT_NAMESPACE
