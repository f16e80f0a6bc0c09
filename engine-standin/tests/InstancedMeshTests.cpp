// The stand-in's instanced mesh component: instances kept relative to the component and read back in
// either space, component tags, undo and redo of instances and of the actor's list of components,
// and traces that meet instances one by one.
#include "CollisionQueryParams.h"
#include "Components/InstancedStaticMeshComponent.h"
#include "Engine/HitResult.h"
#include "Engine/StaticMesh.h"
#include "Engine/World.h"
#include "StandIn/EditorTransactions.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
void ExpectNear(const FVector& Actual, const FVector& Expected)
{
	EXPECT_NEAR(Actual.X, Expected.X, 1e-6);
	EXPECT_NEAR(Actual.Y, Expected.Y, 1e-6);
	EXPECT_NEAR(Actual.Z, Expected.Z, 1e-6);
}

class InstancedMesh : public ::testing::Test
{
protected:
	void SetUp() override
	{
		World = std::make_unique<UWorld>();
		Mesh = std::unique_ptr<UStaticMesh>(NewObject<UStaticMesh>());
		// A 100 cm cube standing on its pivot.
		Mesh->StandInSetBounds(FBoxSphereBounds(FVector(0, 0, 50), FVector(50, 50, 50), 86.6));
	}
	void TearDown() override { UE::StandIn::ResetTransactions(); }

	// An actor with a scene root at the transform and an instanced component beside it.
	UInstancedStaticMeshComponent* SpawnInstanced(const FTransform& Transform)
	{
		AActor* Actor = World->StandInSpawnActor();
		USceneComponent* Root = NewObject<USceneComponent>(Actor, FName(TEXT("Root")), RF_Transactional);
		Actor->SetRootComponent(Root);
		Actor->AddInstanceComponent(Root);
		Root->RegisterComponent();
		Actor->SetActorTransform(Transform);
		UInstancedStaticMeshComponent* Instanced = NewObject<UInstancedStaticMeshComponent>(Actor, FName(TEXT("Props")), RF_Transactional);
		Instanced->SetStaticMesh(Mesh.get());
		Actor->AddInstanceComponent(Instanced);
		Instanced->RegisterComponent();
		return Instanced;
	}

	std::unique_ptr<UWorld> World;
	std::unique_ptr<UStaticMesh> Mesh;
};
} // namespace

TEST_F(InstancedMesh, InstancesAreKeptInComponentSpaceAndReadBackInEither)
{
	// Turned a quarter about Z and doubled: world (1000, 200, 0) + R(x, y) * 2.
	UInstancedStaticMeshComponent* Instanced = SpawnInstanced(FTransform(FRotator(0, 90, 0), FVector(1000, 200, 0), FVector(2, 2, 2)));

	EXPECT_EQ(Instanced->AddInstance(FTransform(FVector(10, 0, 0))), 0);
	EXPECT_EQ(Instanced->AddInstance(FTransform(FRotator(0, 90, 0), FVector(1000, 220, 0), FVector(2, 2, 2)), /*bWorldSpace*/ true), 1);
	EXPECT_TRUE(Instanced->AddInstances({FTransform(FVector(1, 2, 3))}, false).IsEmpty());
	EXPECT_EQ(Instanced->AddInstances({FTransform(FVector(0, 0, 5)), FTransform(FVector(998, 200, 0))}, true, true), (TArray<int32>{3, 4}));
	EXPECT_EQ(Instanced->GetInstanceCount(), 5);

	FTransform Out;
	ASSERT_TRUE(Instanced->GetInstanceTransform(0, Out));
	ExpectNear(Out.GetLocation(), FVector(10, 0, 0));
	ASSERT_TRUE(Instanced->GetInstanceTransform(0, Out, true));
	ExpectNear(Out.GetLocation(), FVector(1000, 220, 0));
	EXPECT_NEAR(Out.Rotator().Yaw, 90.0, 1e-6);
	ExpectNear(Out.GetScale3D(), FVector(2, 2, 2));

	// Given in the world, stored relative to the component: the same instance as the first.
	ASSERT_TRUE(Instanced->GetInstanceTransform(1, Out));
	ExpectNear(Out.GetLocation(), FVector(10, 0, 0));
	EXPECT_NEAR(Out.Rotator().Yaw, 0.0, 1e-6);
	ExpectNear(Out.GetScale3D(), FVector(1, 1, 1));
	ASSERT_TRUE(Instanced->GetInstanceTransform(4, Out));
	ExpectNear(Out.GetLocation(), FVector(0, 1, 0));

	// Out of range leaves the output alone.
	const FTransform Before = Out;
	EXPECT_FALSE(Instanced->GetInstanceTransform(5, Out, true));
	EXPECT_FALSE(Instanced->GetInstanceTransform(-1, Out));
	ExpectNear(Out.GetLocation(), Before.GetLocation());

	// Moving the component moves its instances in the world.
	Instanced->GetOwner()->SetActorLocation(FVector(0, 0, 0));
	ASSERT_TRUE(Instanced->GetInstanceTransform(0, Out, true));
	ExpectNear(Out.GetLocation(), FVector(0, 20, 0));

	EXPECT_TRUE(Instanced->RemoveInstance(0));
	EXPECT_FALSE(Instanced->RemoveInstance(4));
	EXPECT_EQ(Instanced->GetInstanceCount(), 4);
	Instanced->ClearInstances();
	EXPECT_EQ(Instanced->GetInstanceCount(), 0);
}

TEST_F(InstancedMesh, UndoAndRedoRestoreInstancesAndTags)
{
	UE::StandIn::ResetTransactions();
	const FString Empty = World->StandInDescribeLevels();
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Spawn")));
	UInstancedStaticMeshComponent* Instanced = SpawnInstanced(FTransform(FVector(0, 0, 100)));
	Instanced->ComponentTags.Add(FName(TEXT("Dressing")));
	Instanced->AddInstances({FTransform(FVector(0, 0, 0)), FTransform(FVector(300, 0, 0))}, false, true);
	UE::StandIn::EndTransaction();
	const FString Spawned = World->StandInDescribeLevels();
	EXPECT_NE(Spawned.Find(TEXT("{instances=2")), INDEX_NONE);
	EXPECT_NE(Spawned.Find(TEXT("{tags=Dressing,}")), INDEX_NONE);
	EXPECT_TRUE(Instanced->ComponentHasTag(FName(TEXT("dressing"))));
	EXPECT_FALSE(Instanced->ComponentHasTag(NAME_None));

	// A change to an existing component: more instances, a changed tag.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Grow")));
	Instanced->Modify();
	Instanced->AddInstance(FTransform(FVector(600, 0, 0)));
	Instanced->ComponentTags = {FName(TEXT("Other"))};
	UE::StandIn::EndTransaction();
	const FString Grown = World->StandInDescribeLevels();

	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World->StandInDescribeLevels(), Spawned);
	EXPECT_EQ(Instanced->GetInstanceCount(), 2);
	EXPECT_TRUE(Instanced->ComponentHasTag(FName(TEXT("Dressing"))));
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(World->StandInDescribeLevels(), Empty);
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(World->StandInDescribeLevels(), Spawned);
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(World->StandInDescribeLevels(), Grown);
	EXPECT_EQ(Instanced->GetInstanceCount(), 3);
}

// As in the engine, an actor's Modify records the actor and its root component only: a change to
// another component is undone only when that component was modified itself.
TEST_F(InstancedMesh, AnActorsModifyRecordsItsRootAndNoOtherComponent)
{
	UInstancedStaticMeshComponent* Instanced = SpawnInstanced(FTransform(FVector(0, 0, 100)));
	Instanced->AddInstance(FTransform(FVector(0, 0, 0)));
	AActor* Actor = Instanced->GetOwner();
	UE::StandIn::ResetTransactions();

	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Actor only")));
	Actor->Modify();
	Actor->Tags.Add(FName(TEXT("Moved")));
	Actor->SetActorLocation(FVector(500, 0, 0));
	Instanced->AddInstance(FTransform(FVector(300, 0, 0)));
	Instanced->ComponentTags.Add(FName(TEXT("Unrecorded")));
	UE::StandIn::EndTransaction();
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_TRUE(Actor->Tags.IsEmpty());
	EXPECT_EQ(Actor->GetActorLocation(), FVector(0, 0, 100));
	EXPECT_EQ(Instanced->GetInstanceCount(), 2);
	EXPECT_TRUE(Instanced->ComponentHasTag(FName(TEXT("Unrecorded"))));
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(Actor->GetActorLocation(), FVector(500, 0, 0));

	// The component's own Modify records it, and only it.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Component only")));
	Instanced->Modify();
	Instanced->ClearInstances();
	Actor->Tags.Empty();
	UE::StandIn::EndTransaction();
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(Instanced->GetInstanceCount(), 2);
	EXPECT_TRUE(Actor->Tags.IsEmpty());
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(Instanced->GetInstanceCount(), 0);

	// A component destroyed after its step is left alone by undo.
	Instanced->DestroyComponent();
	EXPECT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(Actor->GetActorLocation(), FVector(0, 0, 100));
}

TEST_F(InstancedMesh, AnActorDestroyedAfterItsModifyComesBackWithItsComponentsAsDestroyed)
{
	UInstancedStaticMeshComponent* Instanced = SpawnInstanced(FTransform());
	Instanced->AddInstance(FTransform(FVector(0, 0, 0)));
	AActor* Actor = Instanced->GetOwner();
	UE::StandIn::ResetTransactions();

	// The actor's Modify took none of its components' data; the destroy records each component as it
	// is then, so an instance added between the two without its own record stays after undo.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Destroyed")));
	Actor->Modify();
	Instanced->AddInstance(FTransform(FVector(300, 0, 0)));
	ASSERT_TRUE(World->EditorDestroyActor(Actor, true));
	UE::StandIn::EndTransaction();
	ASSERT_FALSE(World->StandInGetActors().Contains(Actor));
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	ASSERT_TRUE(World->StandInGetActors().Contains(Actor));
	EXPECT_EQ(Instanced->GetInstanceCount(), 2);
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_FALSE(World->StandInGetActors().Contains(Actor));
}

TEST_F(InstancedMesh, ADestroyedComponentKeepsItsInstancesOnlyWhileAStepCanBringItBack)
{
	AActor* Actor = SpawnInstanced(FTransform())->GetOwner();
	UE::StandIn::ResetTransactions();
	// Both added in one step, whose redo lists them; only the second is then recorded by a step of its own.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Added")));
	Actor->Modify();
	TArray<UInstancedStaticMeshComponent*> Added;
	for (const TCHAR* Name : {TEXT("Listed"), TEXT("Recorded")})
	{
		UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Actor, FName(Name), RF_Transactional);
		Component->SetStaticMesh(Mesh.get());
		Actor->AddInstanceComponent(Component);
		Component->RegisterComponent();
		Component->AddInstance(FTransform(FVector(200, 0, 0)));
		Added.Add(Component);
	}
	UE::StandIn::EndTransaction();
	Added[0]->DestroyComponent();
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Removed")));
	Actor->Modify();
	Added[1]->Modify();
	Added[1]->DestroyComponent();
	UE::StandIn::EndTransaction();

	EXPECT_EQ(Added[0]->GetInstanceCount(), 0);
	EXPECT_EQ(Added[1]->GetInstanceCount(), 1);
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(Added[1]->GetInstanceCount(), 1);
	EXPECT_TRUE(Added[1]->IsRegistered());
}

TEST_F(InstancedMesh, AnActorsUndoPutsBackItsComponentsAsTheStepRecordedThem)
{
	UInstancedStaticMeshComponent* Recorded = SpawnInstanced(FTransform());
	Recorded->AddInstance(FTransform(FVector(0, 0, 0)));
	AActor* Actor = Recorded->GetOwner();
	auto AddInstanced = [&](const TCHAR* Name)
	{
		UInstancedStaticMeshComponent* Component = NewObject<UInstancedStaticMeshComponent>(Actor, FName(Name), RF_Transactional);
		Component->SetStaticMesh(Mesh.get());
		Actor->AddInstanceComponent(Component);
		Component->RegisterComponent();
		Component->AddInstance(FTransform(FVector(200, 0, 0)));
		return Component;
	};
	UInstancedStaticMeshComponent* Unrecorded = AddInstanced(TEXT("Unrecorded"));
	auto Components = [Actor]()
	{
		TArray<UInstancedStaticMeshComponent*> Out;
		Actor->GetComponents(Out);
		return Out;
	};
	UE::StandIn::ResetTransactions();

	// A component added after the step that recorded the actor is not in its record: undo takes it
	// away, and the redo's record, made when the step closed, does not hold it either.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Tagged")));
	Actor->Modify();
	Actor->Tags.Add(FName(TEXT("Tagged")));
	UE::StandIn::EndTransaction();
	UInstancedStaticMeshComponent* Late = AddInstanced(TEXT("Late"));
	ASSERT_TRUE(UE::StandIn::UndoTransaction());
	EXPECT_EQ(Components(), (TArray<UInstancedStaticMeshComponent*>{Recorded, Unrecorded}));
	EXPECT_FALSE(Late->IsRegistered());
	ASSERT_TRUE(UE::StandIn::RedoTransaction());
	EXPECT_EQ(Components(), (TArray<UInstancedStaticMeshComponent*>{Recorded, Unrecorded}));

	// Destroyed inside a step that recorded the actor: only a component the step recorded comes
	// back, with its instances, and goes again on redo.
	UE::StandIn::BeginTransaction(FText::FromString(TEXT("Destroyed")));
	Actor->Modify();
	Recorded->Modify();
	Recorded->DestroyComponent();
	Unrecorded->DestroyComponent();
	UE::StandIn::EndTransaction();
	EXPECT_TRUE(Components().IsEmpty());
	for (int32 Round = 0; Round < 2; ++Round)
	{
		SCOPED_TRACE(Round);
		ASSERT_TRUE(UE::StandIn::UndoTransaction());
		ASSERT_EQ(Components(), (TArray<UInstancedStaticMeshComponent*>{Recorded}));
		EXPECT_TRUE(Recorded->IsRegistered());
		EXPECT_FALSE(Recorded->IsGarbage());
		EXPECT_EQ(Recorded->GetInstanceCount(), 1);
		ASSERT_TRUE(UE::StandIn::RedoTransaction());
		EXPECT_TRUE(Components().IsEmpty());
	}
	// Once no step refers to them, collection frees what was taken away.
	EXPECT_GT(Actor->StandInNumRemovedComponents(), 0);
	UE::StandIn::ResetTransactions();
	Actor->StandInFreeRemovedComponents();
	EXPECT_EQ(Actor->StandInNumRemovedComponents(), 0);
}

TEST_F(InstancedMesh, TracesMeetEachInstanceAndPassBetweenThem)
{
	UInstancedStaticMeshComponent* Instanced = SpawnInstanced(FTransform(FVector(0, 0, 0)));
	Instanced->AddInstances({FTransform(FVector(0, 0, 0)), FTransform(FRotator::ZeroRotator, FVector(400, 0, 0), FVector(1, 1, 2))}, false);
	// Bounds cover both instances, the second one twice as tall.
	const FBox Bounds = Instanced->GetOwner()->GetComponentsBoundingBox();
	ExpectNear(Bounds.Min, FVector(-50, -50, 0));
	ExpectNear(Bounds.Max, FVector(450, 50, 200));

	struct FCase
	{
		double X;
		bool bHit;
		double Z;
	};
	for (const FCase& Case : {FCase{0, true, 100}, FCase{400, true, 200}, FCase{200, false, 0}, FCase{-60, false, 0}})
	{
		SCOPED_TRACE(Case.X);
		FHitResult Hit;
		const bool bHit = World->LineTraceSingleByChannel(Hit, FVector(Case.X, 0, 1000), FVector(Case.X, 0, -1000), ECC_Visibility);
		EXPECT_EQ(bHit, Case.bHit);
		if (bHit)
		{
			EXPECT_NEAR(Hit.ImpactPoint.Z, Case.Z, 1e-6);
		}
	}

	// Ignored actors are passed through, whatever their shape.
	FCollisionQueryParams Params;
	Params.AddIgnoredActor(Instanced->GetOwner());
	FHitResult Hit;
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(0, 0, 1000), FVector(0, 0, -1000), ECC_Visibility, Params));

	// Without a mesh the instances have no shape.
	Instanced->SetStaticMesh(nullptr);
	EXPECT_FALSE(World->LineTraceSingleByChannel(Hit, FVector(0, 0, 1000), FVector(0, 0, -1000), ECC_Visibility));
}
