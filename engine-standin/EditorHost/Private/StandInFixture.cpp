#include "StandInFixture.h"
#include "StandInFixtureCity.h"
#include "StandInFixtureMaps.h"

#include "ActorFactories/ActorFactory.h"
#include "AssetRegistry/IAssetRegistry.h"
#include "Camera/CameraActor.h"
#include "LevelEditorViewport.h"
#include "Dom/JsonObject.h"
#include "Editor.h"
#include "Engine/Blueprint.h"
#include "Engine/SimpleConstructionScript.h"
#include "Engine/StaticMesh.h"
#include "Engine/StaticMeshActor.h"
#include "Engine/Texture2D.h"
#include "GameFramework/WorldSettings.h"
#include "Landscape.h"
#include "LandscapeStreamingProxy.h"
#include "Materials/Material.h"
#include "Materials/MaterialInstanceConstant.h"
#include "Misc/FileHelper.h"
#include "Misc/PackageName.h"
#include "Misc/Paths.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/Class.h"
#include "UObject/ObjectRedirector.h"

#include <memory>
#include <vector>
#include "WorldPartition/WorldPartition.h"

namespace
{
using FJsonArray = TArray<TSharedPtr<FJsonValue>>;

// Classes compiled from the fixture's Blueprints live as long as the process, as loaded classes
// do; never destroyed, so their default objects stay reachable to the end. Their construction
// scripts, nodes and templates likewise.
std::vector<std::unique_ptr<UObject>>& ConstructionScripts()
{
	static auto* Objects = new std::vector<std::unique_ptr<UObject>>();
	return *Objects;
}

std::vector<std::unique_ptr<UClass>>& BlueprintClasses()
{
	static auto* Classes = new std::vector<std::unique_ptr<UClass>>();
	return *Classes;
}

FVector ReadVector(const FJsonObject& Object, const TCHAR* Key, const FVector& Default)
{
	const FJsonArray* Array = nullptr;
	if (!Object.TryGetArrayField(Key, Array) || Array->Num() != 3)
		return Default;
	return FVector((*Array)[0]->AsNumber(), (*Array)[1]->AsNumber(), (*Array)[2]->AsNumber());
}

FString ReadString(const FJsonObject& Object, const TCHAR* Key)
{
	FString Value;
	Object.TryGetStringField(Key, Value);
	return Value;
}

// Two whole numbers [x, y], or Default for both.
void ReadPair(const FJsonObject& Entry, const TCHAR* Key, int32 Default, int32& OutX, int32& OutY)
{
	const FJsonArray* Array = nullptr;
	OutX = OutY = Default;
	if (Entry.TryGetArrayField(Key, Array) && Array->Num() == 2)
	{
		OutX = (int32)(*Array)[0]->AsNumber();
		OutY = (int32)(*Array)[1]->AsNumber();
	}
}

bool ReadBool(const FJsonObject& Object, const TCHAR* Key)
{
	bool Value = false;
	Object.TryGetBoolField(Key, Value);
	return Value;
}

// "/Game/Props/SM_Crate" or "/Game/Props/SM_Crate.SM_Crate" -> package and object name.
void SplitAssetPath(const FString& Path, FString& OutPackage, FString& OutName)
{
	FString Left, Right;
	if (Path.Split(TEXT("."), &Left, &Right))
	{
		OutPackage = Left;
		OutName = Right;
		return;
	}
	OutPackage = Path;
	int32 Slash = INDEX_NONE;
	Path.FindLastChar(TEXT('/'), Slash);
	OutName = Path.Mid(Slash + 1);
}

UObject* FindFixtureAsset(const FString& Path)
{
	FString Package, Name;
	SplitAssetPath(Path, Package, Name);
	return UE::StandIn::FindAsset(Package + TEXT(".") + Name);
}

// A Blueprint as the editor keeps one: its parts are static-mesh component templates under a scene
// root on the construction script, which copies them into each spawned instance; the generated
// class's default object has none of them.
UClass* MakeBlueprintClass(const FString& Name, const FString& Package, const FJsonObject& Entry, USimpleConstructionScript*& OutScript)
{
	const FJsonArray* Components = nullptr;
	Entry.TryGetArrayField(TEXT("components"), Components);
	auto* Script = new USimpleConstructionScript();
	ConstructionScripts().emplace_back(Script);
	auto* RootNode = new USCS_Node();
	ConstructionScripts().emplace_back(RootNode);
	auto* Root = Cast<USceneComponent>(USceneComponent::StaticClass()->CreateInstance());
	ConstructionScripts().emplace_back(Root);
	Root->StandInSetName(TEXT("DefaultSceneRoot"));
	const TSharedPtr<FJsonObject>* RootEntry = nullptr;
	if (Entry.TryGetObjectField(TEXT("root"), RootEntry))
	{
		const FVector R = ReadVector(**RootEntry, TEXT("rotation"), FVector::ZeroVector);
		Root->SetRelativeLocation(ReadVector(**RootEntry, TEXT("location"), FVector::ZeroVector));
		Root->SetRelativeRotation(FRotator(R.X, R.Y, R.Z));
	}
	RootNode->ComponentTemplate = Root;
	Script->AddNode(RootNode, nullptr);
	// A part may hang under an earlier one ("parent": its "name"); parts are the root's otherwise.
	TMap<FString, USCS_Node*> Named;
	if (Components)
	{
		int32 Index = 0;
		for (const TSharedPtr<FJsonValue>& Value : *Components)
		{
			const TSharedPtr<FJsonObject> Part = Value->AsObject();
			if (!Part.IsValid())
				continue;
			const FVector R = ReadVector(*Part, TEXT("rotation"), FVector::ZeroVector);
			bool bCollides = true;
			Part->TryGetBoolField(TEXT("collision"), bCollides);
			auto* Mesh = Cast<UStaticMeshComponent>(UStaticMeshComponent::StaticClass()->CreateInstance());
			ConstructionScripts().emplace_back(Mesh);
			const FString PartName = ReadString(*Part, TEXT("name"));
			Mesh->StandInSetName(PartName.IsEmpty() ? FString::Printf(TEXT("StaticMesh%d"), Index) : PartName);
			++Index;
			Mesh->SetStaticMesh(Cast<UStaticMesh>(FindFixtureAsset(ReadString(*Part, TEXT("mesh")))));
			Mesh->SetRelativeLocation(ReadVector(*Part, TEXT("location"), FVector::ZeroVector));
			Mesh->SetRelativeRotation(FRotator(R.X, R.Y, R.Z));
			Mesh->SetRelativeScale3D(ReadVector(*Part, TEXT("scale"), FVector(1, 1, 1)));
			Mesh->StandInSetCollisionEnabled(bCollides);
			auto* Node = new USCS_Node();
			ConstructionScripts().emplace_back(Node);
			Node->ComponentTemplate = Mesh;
			USCS_Node* const* Parent = Named.Find(ReadString(*Part, TEXT("parent")));
			Script->AddNode(Node, Parent ? *Parent : RootNode);
			Named.Add(Mesh->GetName(), Node);
		}
	}
	auto Class = std::make_unique<UClass>(
		*(Name + TEXT("_C")), *Package, AActor::StaticClass(), CLASS_None, TEXT(""), []() -> UObject* { return new AActor(); }, TArray<FProperty>());
	Class->StandInSetConstructionScript(
		[Script](UObject* Instance)
		{
			AActor* Actor = Cast<AActor>(Instance);
			if (!Actor)
				return;
			for (const USCS_Node* Node : Script->GetAllNodes())
			{
				if (const UStaticMeshComponent* Mesh = Cast<UStaticMeshComponent>(Node->ComponentTemplate))
				{
					// Instances attach every part to their root, so a nested part takes its whole
					// chain below the root as its own transform.
					FTransform Chain(Mesh->GetRelativeRotation(), Mesh->GetRelativeLocation(), Mesh->GetRelativeScale3D());
					for (USCS_Node* Parent = Script->FindParentNode(const_cast<USCS_Node*>(Node)); Parent && Script->FindParentNode(Parent);
						 Parent = Script->FindParentNode(Parent))
					{
						const USceneComponent* Above = Cast<USceneComponent>(Parent->ComponentTemplate);
						if (Above)
							Chain = Chain * FTransform(Above->GetRelativeRotation(), Above->GetRelativeLocation(), Above->GetRelativeScale3D());
					}
					UStaticMeshComponent* Copy = Actor->StandInAddComponent<UStaticMeshComponent>(Mesh->GetName());
					Copy->SetStaticMesh(Mesh->GetStaticMesh());
					Copy->SetRelativeLocation(Chain.GetLocation());
					Copy->SetRelativeRotation(Chain.Rotator());
					Copy->SetRelativeScale3D(Chain.GetScale3D());
					Copy->StandInSetCollisionEnabled(Mesh->IsCollisionEnabled());
				}
				else if (Node->ComponentTemplate)
				{
					Actor->StandInAddComponent<USceneComponent>(Node->ComponentTemplate->GetName());
				}
			}
		});
	BlueprintClasses().push_back(std::move(Class));
	OutScript = Script;
	return BlueprintClasses().back().get();
}

bool AddAsset(const FJsonObject& Entry, FString& OutError)
{
	const FString Path = ReadString(Entry, TEXT("path"));
	const FString ClassName = ReadString(Entry, TEXT("class"));
	FString Package, Name;
	SplitAssetPath(Path, Package, Name);
	if (!Package.StartsWith(TEXT("/")) || Name.IsEmpty())
	{
		OutError = FString::Printf(TEXT("asset path %s is not a content path"), *Path);
		return false;
	}
	// What the asset's package refers to: its "references", and a Blueprint's component meshes.
	TArray<FString> References;
	const FJsonArray* ReferenceList = nullptr;
	if (Entry.TryGetArrayField(TEXT("references"), ReferenceList))
	{
		for (const TSharedPtr<FJsonValue>& Reference : *ReferenceList)
			References.Add(Reference->AsString());
	}
	const FJsonArray* ComponentList = nullptr;
	if (ClassName == TEXT("Blueprint") && Entry.TryGetArrayField(TEXT("components"), ComponentList))
	{
		for (const TSharedPtr<FJsonValue>& Component : *ComponentList)
		{
			if (Component->AsObject().IsValid())
				References.Add(ReadString(*Component->AsObject(), TEXT("mesh")));
		}
	}
	for (const FString& Reference : References)
	{
		FString ReferencePackage, ReferenceName;
		SplitAssetPath(Reference, ReferencePackage, ReferenceName);
		UE::StandIn::AddRegistryDependency(Package, ReferencePackage);
	}
	if (ClassName == TEXT("ExternalActor"))
	{
		// An actor of a World Partition map saved in its own package: known to the registry, never
		// loaded on its own.
		FAssetData Data;
		Data.PackageName = FName(Package);
		Data.PackagePath = FName(FPackageName::GetLongPackagePath(Package));
		Data.AssetName = FName(Name);
		Data.AssetClassPath = FTopLevelAssetPath(TEXT("/Script/Engine"), TEXT("StaticMeshActor"));
		const FString Outer = ReadString(Entry, TEXT("outer"));
		if (!Outer.IsEmpty())
			Data.OptionalOuterPath = FName(Outer);
		UE::StandIn::AddRegistryAssetData(Data);
		return true;
	}
	if (ClassName == TEXT("World"))
		return UE::StandIn::AddFixtureMap(Package, Entry, OutError);
	UObject* Object = nullptr;
	if (ClassName == TEXT("StaticMesh"))
	{
		UStaticMesh* Mesh = Cast<UStaticMesh>(UStaticMesh::StaticClass()->CreateInstance());
		const FVector Size = ReadVector(Entry, TEXT("size"), FVector(100, 100, 100));
		const FVector Half = Size * 0.5;
		FVector Origin = ReadVector(Entry, TEXT("origin"), FVector::ZeroVector);
		if (ReadString(Entry, TEXT("pivot")) == TEXT("bottom"))
			Origin = FVector(0, 0, Half.Z);
		Mesh->StandInSetBounds(FBoxSphereBounds(Origin, Half, std::sqrt(Half.X * Half.X + Half.Y * Half.Y + Half.Z * Half.Z)));
		bool bRenderData = true;
		Entry.TryGetBoolField(TEXT("render_data"), bRenderData);
		Mesh->StandInSetHasRenderData(bRenderData);
		int32 ThumbnailWidth, ThumbnailHeight;
		ReadPair(Entry, TEXT("thumbnail"), 0, ThumbnailWidth, ThumbnailHeight);
		Mesh->StandInSetThumbnailSize(ThumbnailWidth, ThumbnailHeight);
		Object = Mesh;
	}
	else if (ClassName == TEXT("Material"))
		Object = UMaterial::StaticClass()->CreateInstance();
	else if (ClassName == TEXT("MaterialInstanceConstant"))
		Object = UMaterialInstanceConstant::StaticClass()->CreateInstance();
	else if (ClassName == TEXT("Texture2D"))
		Object = UTexture2D::StaticClass()->CreateInstance();
	else if (ClassName == TEXT("Blueprint"))
	{
		UBlueprint* Blueprint = Cast<UBlueprint>(UBlueprint::StaticClass()->CreateInstance());
		Blueprint->GeneratedClass = MakeBlueprintClass(Name, Package, Entry, Blueprint->SimpleConstructionScript);
		Object = Blueprint;
	}
	else if (ClassName == TEXT("PCGGraph"))
		Object = UE::StandIn::MakeFixturePcgGraph(Entry);
	else if (ClassName == TEXT("BlueprintDataClass"))
	{
		Object = UE::StandIn::MakeFixtureBlueprintDataClass(Entry, Package, Name, OutError);
		if (!Object)
			return false;
	}
	else if (ClassName.StartsWith(TEXT("/")))
	{
		Object = UE::StandIn::MakeFixtureDataAsset(ClassName, OutError);
		if (!Object)
			return false;
	}
	else if (ClassName == TEXT("ObjectRedirector"))
	{
		UObjectRedirector* Redirector = Cast<UObjectRedirector>(UObjectRedirector::StaticClass()->CreateInstance());
		Redirector->DestinationObject = FindFixtureAsset(ReadString(Entry, TEXT("target")));
		Object = Redirector;
	}
	if (!Object)
	{
		OutError = FString::Printf(TEXT("asset %s has an unknown class %s"), *Path, *ClassName);
		return false;
	}
	Object->StandInSetName(Name);
	Object->StandInSetPackageName(Package);
	UE::StandIn::AddRegistryAsset(Object);
	const TSharedPtr<FJsonObject>* Tags = nullptr;
	if (Entry.TryGetObjectField(TEXT("tags"), Tags))
	{
		TMap<FString, FString> Values;
		for (const auto& Pair : (*Tags)->Values)
			Values.Add(Pair.Key, Pair.Value->AsString());
		UE::StandIn::SetRegistryAssetTags(Object, Values);
	}
	if (Entry.HasField(TEXT("properties")) && !UE::StandIn::SetFixtureProperties(Object, Entry, OutError))
		return false;
	if (Entry.HasField(TEXT("loads")) && !ReadBool(Entry, TEXT("loads")))
		UE::StandIn::SetAssetLoadFails(Object->GetPathName(), true);
	if (ReadBool(Entry, TEXT("refuse_placement")))
		UE::StandIn::SetPlacementRefused(Object, true);
	return true;
}

ULevel* FindOrAddLevel(UWorld* World, const FString& Name)
{
	if (Name.IsEmpty())
		return World->PersistentLevel;
	for (ULevel* Level : World->GetLevels())
	{
		if (Level->GetName() == Name)
			return Level;
	}
	return World->StandInAddLevel(Name);
}

// A flat Landscape, or a streaming proxy of the Landscape labelled "landscape", covering
// "components" [x, y] components of "quads" x "quads" quads from the vertex "section" [x, y].
AActor* SpawnFixtureLandscape(UWorld* World, const FJsonObject& Entry, ULevel* Level, const FTransform& Transform, const FString& ObjectName, FString& OutError)
{
	const bool bProxy = ReadString(Entry, TEXT("class")) == TEXT("LandscapeStreamingProxy");
	ALandscape* Owner = nullptr;
	if (bProxy)
	{
		const FString OwnerLabel = ReadString(Entry, TEXT("landscape"));
		for (AActor* Actor : World->StandInGetActors())
		{
			if (ALandscape* Candidate = Cast<ALandscape>(Actor); Candidate && Candidate->GetActorLabel() == OwnerLabel)
				Owner = Candidate;
		}
		if (!Owner && !OwnerLabel.IsEmpty())
		{
			OutError = FString::Printf(TEXT("landscape %s is not in the fixture before its proxy"), *OwnerLabel);
			return nullptr;
		}
	}
	FActorSpawnParameters Params;
	Params.OverrideLevel = Level;
	Params.Name = ObjectName.IsEmpty() ? FName() : FName(ObjectName);
	ALandscapeProxy* Proxy =
		Cast<ALandscapeProxy>(World->SpawnActor(bProxy ? ALandscapeStreamingProxy::StaticClass() : ALandscape::StaticClass(), &Transform, Params));
	if (!Proxy)
		return nullptr;
	if (Owner)
		Cast<ALandscapeStreamingProxy>(Proxy)->SetLandscapeActor(Owner);
	double Quads = 7, Height = 32768;
	Entry.TryGetNumberField(TEXT("quads"), Quads);
	Entry.TryGetNumberField(TEXT("height"), Height);
	int32 CountX, CountY, MinX, MinY;
	ReadPair(Entry, TEXT("components"), 1, CountX, CountY);
	ReadPair(Entry, TEXT("section"), 0, MinX, MinY);
	const int32 Q = (int32)Quads;
	const int32 MaxX = MinX + Q * CountX, MaxY = MinY + Q * CountY;
	TArray<uint16> Heights;
	Heights.SetNum((MaxX - MinX + 1) * (MaxY - MinY + 1));
	for (uint16& Sample : Heights)
		Sample = (uint16)Height;
	TMap<FGuid, TArray<uint16>> Data;
	Data.Add(FGuid(), Heights);
	TMap<FGuid, TArray<FLandscapeImportLayerInfo>> Layers;
	Layers.Add(FGuid(), {});
	Proxy->Import(
		Owner ? Owner->GetLandscapeGuid() : FGuid::NewGuid(), MinX, MinY, MaxX, MaxY, 1, Q, Data, nullptr, Layers, ELandscapeImportAlphamapType::Additive);
	const FString MaterialPath = ReadString(Entry, TEXT("material"));
	if (!MaterialPath.IsEmpty())
		Proxy->LandscapeMaterial = Cast<UMaterialInterface>(FindFixtureAsset(MaterialPath));
	return Proxy;
}

AActor* SpawnFixtureActor(UWorld* World, const FJsonObject& Entry, ULevel* Level, const FTransform& Transform, const FString& ObjectName, FString& OutError)
{
	const FString AssetPath = ReadString(Entry, TEXT("asset"));
	if (!AssetPath.IsEmpty())
	{
		UObject* Asset = FindFixtureAsset(AssetPath);
		for (UActorFactory* Factory : GEditor->ActorFactories)
		{
			FText Ignored;
			if (Asset && Factory->CanCreateActorFrom(FAssetData(Asset), Ignored))
			{
				FActorSpawnParameters Params;
				Params.Name = ObjectName.IsEmpty() ? FName() : FName(ObjectName);
				return Factory->CreateActor(Asset, Level, Transform, Params);
			}
		}
		OutError = FString::Printf(TEXT("actor asset %s cannot be placed"), *AssetPath);
		return nullptr;
	}
	const FString ClassName = ReadString(Entry, TEXT("class"));
	UClass* Class = AActor::StaticClass();
	if (ClassName == TEXT("StaticMeshActor"))
		Class = AStaticMeshActor::StaticClass();
	else if (ClassName == TEXT("CameraActor"))
		Class = ACameraActor::StaticClass();
	else if (ClassName == TEXT("Landscape") || ClassName == TEXT("LandscapeStreamingProxy"))
		return SpawnFixtureLandscape(World, Entry, Level, Transform, ObjectName, OutError);
	else if (ClassName == TEXT("PCGVolume"))
		return UE::StandIn::SpawnFixturePcgVolume(World, Entry, Level, Transform, ObjectName);
	else if (ClassName == TEXT("LevelInstance") || ClassName == TEXT("PackedLevelActor"))
		return UE::StandIn::SpawnFixtureLevelInstance(World, Entry, Level, Transform, ObjectName);
	else if (!ClassName.IsEmpty() && ClassName != TEXT("Actor"))
	{
		OutError = FString::Printf(TEXT("actor class %s is unknown"), *ClassName);
		return nullptr;
	}
	FActorSpawnParameters Params;
	Params.OverrideLevel = Level;
	Params.Name = ObjectName.IsEmpty() ? FName() : FName(ObjectName);
	AActor* Actor = World->SpawnActor(Class, &Transform, Params);
	if (AStaticMeshActor* MeshActor = Cast<AStaticMeshActor>(Actor))
	{
		MeshActor->GetStaticMeshComponent()->SetStaticMesh(Cast<UStaticMesh>(FindFixtureAsset(ReadString(Entry, TEXT("mesh")))));
	}
	return Actor;
}

} // namespace

bool UE::StandIn::AddFixtureActors(UWorld* World, const FJsonObject& Entry, FString& OutError)
{
	ULevel* Level = FindOrAddLevel(World, ReadString(Entry, TEXT("level")));
	double CountValue = 1;
	Entry.TryGetNumberField(TEXT("count"), CountValue);
	const int32 Count = (int32)FMath::Clamp(CountValue, 1.0, 100000.0);
	const FVector Step = ReadVector(Entry, TEXT("step"), FVector::ZeroVector);
	const FVector Location = ReadVector(Entry, TEXT("location"), FVector::ZeroVector);
	const FVector R = ReadVector(Entry, TEXT("rotation"), FVector::ZeroVector);
	const FVector Scale = ReadVector(Entry, TEXT("scale"), FVector(1, 1, 1));
	const FString Label = ReadString(Entry, TEXT("label"));
	const FString Name = ReadString(Entry, TEXT("name"));
	for (int32 Index = 0; Index < Count; ++Index)
	{
		const FTransform Transform(FRotator(R.X, R.Y, R.Z), Location + Step * (double)Index, Scale);
		const FString ObjectName = Name.IsEmpty() || Count == 1 ? Name : FString::Printf(TEXT("%s_%d"), *Name, Index);
		AActor* Actor = SpawnFixtureActor(World, Entry, Level, Transform, ObjectName, OutError);
		if (!Actor)
		{
			if (OutError.IsEmpty())
				OutError = TEXT("an actor could not be spawned");
			return false;
		}
		UE::StandIn::AddFixtureSpline(Actor, Entry);
		UE::StandIn::AddFixtureInstances(Actor, Entry, Transform);
		if (!Label.IsEmpty())
			Actor->SetActorLabel(Count == 1 ? Label : FString::Printf(TEXT("%s_%d"), *Label, Index), false);
		const FString Folder = ReadString(Entry, TEXT("folder"));
		if (!Folder.IsEmpty())
			Actor->SetFolderPath(FName(Folder));
		const FJsonArray* Tags = nullptr;
		if (Entry.TryGetArrayField(TEXT("tags"), Tags))
		{
			for (const TSharedPtr<FJsonValue>& Tag : *Tags)
				Actor->Tags.Add(FName(Tag->AsString()));
		}
		Actor->bHiddenEd = ReadBool(Entry, TEXT("hidden"));
		Actor->SetIsTemporarilyHiddenInEditor(ReadBool(Entry, TEXT("hidden_temporary")));
		Actor->bIsEditorPreviewActor = ReadBool(Entry, TEXT("preview"));
		Actor->StandInSetRefuseDestroy(ReadBool(Entry, TEXT("refuse_destroy")));
		if (ReadBool(Entry, TEXT("selected")) && World == GEditor->GetEditorWorldContext().World())
			GEditor->SelectActor(Actor, true, false, true);
		if (ReadBool(Entry, TEXT("unloaded")) && World->GetWorldPartition())
		{
			World->GetWorldPartition()->StandInUnloadActor(Actor);
			continue;
		}
		if (Entry.HasField(TEXT("collision_box")))
		{
			const TSharedPtr<FJsonObject> Box = Entry.GetObjectField(TEXT("collision_box"));
			Actor->StandInSetCollisionBox(ReadVector(*Box, TEXT("min"), FVector::ZeroVector), ReadVector(*Box, TEXT("max"), FVector::ZeroVector));
			double SlopeDeg = 0.0;
			if (Box->TryGetNumberField(TEXT("slope_deg"), SlopeDeg))
				Actor->StandInSetCollisionSlope(SlopeDeg);
		}
	}
	return true;
}

bool UE::StandIn::LoadFixture(const FString& JsonText, FString& OutError)
{
	TSharedPtr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(JsonText), Root) || !Root.IsValid())
	{
		OutError = TEXT("the fixture is not a JSON object");
		return false;
	}
	UWorld* World = GEditor ? GEditor->GetEditorWorldContext().World() : nullptr;
	if (!World)
	{
		OutError = TEXT("the editor is not running");
		return false;
	}
	// A fixture without a viewport has no camera, whatever the one before it looked through.
	GCurrentLevelEditingViewportClient = nullptr;
	const FString Map = ReadString(*Root, TEXT("map"));
	if (!Map.IsEmpty())
		World->StandInSetMapName(Map);
	// The open level's package, as a level saved at that path has it.
	const FString MapPackage = ReadString(*Root, TEXT("map_package"));
	if (!MapPackage.IsEmpty())
	{
		World->StandInSetPackageName(MapPackage);
		World->StandInSetName(FPackageName::GetShortName(MapPackage));
	}
	// A World Partition map: its actors marked "unloaded" stand in regions the user has not loaded.
	if (ReadBool(*Root, TEXT("world_partition")))
		World->StandInMakeWorldPartition();
	const FJsonArray* Folders = nullptr;
	if (Root->TryGetArrayField(TEXT("folders"), Folders))
	{
		for (const TSharedPtr<FJsonValue>& Folder : *Folders)
			UE::StandIn::AddRegistryFolder(Folder->AsString());
	}
	const FJsonArray* Assets = nullptr;
	if (Root->TryGetArrayField(TEXT("assets"), Assets))
	{
		for (const TSharedPtr<FJsonValue>& Asset : *Assets)
		{
			if (!Asset->AsObject().IsValid() || !AddAsset(*Asset->AsObject(), OutError))
				return false;
		}
	}
	const FJsonArray* Actors = nullptr;
	if (Root->TryGetArrayField(TEXT("actors"), Actors))
	{
		for (const TSharedPtr<FJsonValue>& Actor : *Actors)
		{
			if (!Actor->AsObject().IsValid() || !UE::StandIn::AddFixtureActors(World, *Actor->AsObject(), OutError))
				return false;
		}
	}
	// The level viewport the user looks through: {"location": [x, y, z], "rotation": [pitch, yaw, roll]}.
	const TSharedPtr<FJsonObject>* Viewport = nullptr;
	if (Root->TryGetObjectField(TEXT("viewport"), Viewport) && Viewport && Viewport->IsValid())
	{
		static FLevelEditorViewportClient FixtureViewport;
		const FVector Rotation = ReadVector(**Viewport, TEXT("rotation"), FVector::ZeroVector);
		FixtureViewport.SetViewLocation(ReadVector(**Viewport, TEXT("location"), FVector::ZeroVector));
		FixtureViewport.SetViewRotation(FRotator(Rotation.X, Rotation.Y, Rotation.Z));
		GCurrentLevelEditingViewportClient = &FixtureViewport;
	}
	for (ULevel* Level : World->GetLevels())
		Level->StandInSetDirty(false);
	return true;
}

bool UE::StandIn::LoadFixtureFile(const FString& Path, FString& OutError)
{
	FString Text;
	if (!FFileHelper::LoadFileToString(Text, *Path))
	{
		OutError = FString::Printf(TEXT("cannot read %s"), *Path);
		return false;
	}
	return LoadFixture(Text, OutError);
}

FString UE::StandIn::GetProjectFixturePath()
{
	return FPaths::ProjectDir() + TEXT("StandInFixture.json");
}
