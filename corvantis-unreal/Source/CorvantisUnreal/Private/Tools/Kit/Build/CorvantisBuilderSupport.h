#pragma once

#include "CoreMinimal.h"
#include "Math/Transform.h"
#include "Templates/Function.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Level/CorvantisRoadKinds.h"

class AActor;
class FScopedTransaction;
class UStaticMesh;
class UWorld;

// What the kit builders share: the drawn lines they follow, where the editor camera looks, the plan
// of transforms made before the level is touched, and the one output actor a build leaves behind.

// The tags builder output is found again by; never by label or folder, which the user may change.
namespace CorvantisBuildTags
{
extern const FName DressingProps;
extern const FName Station;
extern const FName Rooms;
extern const FName Sample;
} // namespace CorvantisBuildTags

// Transforms planned per mesh object path (letter case ignored), the meshes in the order in which
// each was first planned.
class FMeshPlan
{
public:
	void Add(const FString& MeshPath, const FTransform& Transform);
	// Transforms of every mesh together.
	int32 Num() const { return Count; }
	int32 NumMeshes() const { return Paths.Num(); }
	const FString& GetPath(int32 MeshIndex) const { return Paths[MeshIndex]; }
	const TArray<FTransform>& GetTransforms(int32 MeshIndex) const { return Transforms[MeshIndex]; }

private:
	TArray<FString> Paths;
	TArray<TArray<FTransform>> Transforms;
	TMap<FString, int32> IndexByPath;
	int32 Count = 0;
};

// A kit's word (a category, a part, a layer) equal to Word, ignoring case as the kit's files do.
bool IsKitWord(const FString& Text, const TCHAR* Word);
// Where the current level viewport looks from, perspective or orthographic as it shows; false, with
// the origin and no rotation, while the editor has no level viewport.
bool GetLevelViewportView(FVector& OutLocation, FRotator& OutRotation);
// The direction on the ground plane, unit length; zero when it has no horizontal part to speak of.
FVector FlattenToGround(const FVector& Direction);
// Where a default shape faces on the ground: the view direction flattened, or, for a camera looking
// straight down, the top of the picture; +X when neither has a horizontal part.
FVector GetGroundFacing(const FRotator& ViewRotation);
// The spline actors of that road kind, in the world's actor order.
TArray<AActor*> FindRoadSplineActors(UWorld* World, ERoadKind Kind);
// The actors of the world carrying the tag, in actor order.
TArray<AActor*> FindActorsWithTag(UWorld* World, const FName& Tag);
// Removes them with the editor's destroy (recorded by the open transaction); how many went.
int32 DestroyActors(UWorld* World, const TArray<AActor*>& Actors);
// A plain transactional actor at the origin whose root is a transactional scene component "Root",
// with that label, Outliner folder and tag; null when the spawn is refused.
AActor* SpawnBuildOutputActor(UWorld* World, const FString& Label, const FName& Folder, const FName& Tag);
// A build's output actor "Norwenthal_<Name>" (Outliner folder "Norwenthal/<Name>", tagged Tag), made
// inside the caller's transaction before the earlier output is removed (when replacing; a sample
// replaces nothing and gets no output actor). A refused spawn leaves the level as it was: the
// transaction is cancelled, OutFailure says so and false comes back.
struct FBuildOutput
{
	AActor* Actor = nullptr;
	int32 Replaced = 0;
	const TCHAR* Name = TEXT("");
};
bool OpenBuildOutput(UWorld* World, FScopedTransaction& Transaction, const TCHAR* Name, const FName& Tag, bool bReplace, bool bSample, FBuildOutput& Out,
	FCorvantisToolResult& OutFailure);
// The static mesh at the object path, loaded quietly; null when it does not load.
UStaticMesh* LoadBuildMesh(const FString& MeshPath);
// One instanced component on Owner for each planned mesh that loads, holding all of its transforms
// as world-space instances; OnMesh hears each mesh placed with its count. Meshes that do not load
// are passed over.
void AddPlanAsInstances(AActor* Owner, const FMeshPlan& Plan, TFunctionRef<void(const FString& MeshPath, const UStaticMesh& Mesh, int32 Count)> OnMesh);
// One plain actor of the kit sample: the mesh at the transform, labelled "Sample_<mesh>_<Number>",
// in that Outliner folder and tagged NorwenthalSample; null when the spawn is refused.
AActor* SpawnSampleActor(UWorld* World, UStaticMesh* Mesh, const FTransform& Transform, int32 Number, const FName& Folder);
// One sample actor per planned transform, numbered from 1 over the whole plan; OnMesh hears each mesh
// that loads with its count. Meshes that do not load are passed over.
void SpawnPlanAsSampleActors(
	UWorld* World, const FMeshPlan& Plan, const FName& Folder, TFunctionRef<void(const FString& MeshPath, const UStaticMesh& Mesh, int32 Count)> OnMesh);
// Tells the editor once that the level's actors changed, after the output exists.
void NotifyBuildOutput();

// What a build placed: instances per mesh name and per layer.
struct FBuildCounts
{
	TSharedRef<FJsonObject> ByMesh = MakeShared<FJsonObject>();
	TMap<FString, int32> ByLayer;
};
// Places Plan as instances on the output actor, or, for a sample (no output actor), as plain actors
// in SampleFolder, then tells the editor once. LayerOf names the layer of a placed mesh's path.
FBuildCounts PlaceBuildPlan(
	UWorld* World, const FBuildOutput& Output, const FMeshPlan& Plan, const FName& SampleFolder, TFunctionRef<FString(const FString& MeshPath)> LayerOf);
// The counts every build answers first: "kit_instances_by_layer" (in the order of Layers, a layer
// with nothing placed left out), then "by_mesh".
void SetBuildCounts(FJsonObject& Result, const TArray<const TCHAR*>& Layers, const TMap<FString, int32>& ByLayer, const TSharedRef<FJsonObject>& ByMesh);
// A build's success: Result, then "from", "replaced" and "placed_as" (the output actor and its
// folder, or the sample's plain actors).
FCorvantisToolResult MarkBuildOk(const TSharedRef<FJsonObject>& Result, const FString& From, const FBuildOutput& Output);
// A build's refusal, the level unchanged: "failed" with the builder's own text.
FCorvantisToolResult MakeBuildError(const FString& Message);
