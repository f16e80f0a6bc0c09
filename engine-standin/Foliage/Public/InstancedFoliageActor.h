#pragma once

#include "GameFramework/Actor.h"
#include "InstancedFoliage.h"
#include "Templates/Function.h"

#include <memory>
#include <utility>
#include <vector>

class ULevel;
class UWorld;

// The actor of a level that holds its painted foliage: per foliage type, an info with the instances.
class FOLIAGE_API AInstancedFoliageActor : public AActor
{
public:
	static UClass* StaticClass();
	AInstancedFoliageActor();
	~AInstancedFoliageActor() override;

	// The foliage actor of the level (the world's current level without a hint); made when there is
	// none and bCreateIfNone is set. Null when there is none, or when it cannot be spawned.
	static AInstancedFoliageActor* Get(UWorld* InWorld, bool bCreateIfNone, ULevel* InLevelHint = nullptr, const FVector& InLocationHint = FVector::ZeroVector);

	// The type of this actor painted from the source asset, with its info; null when there is none.
	UFoliageType* GetLocalFoliageTypeForSource(const UObject* InSource, FFoliageInfo** OutMeshInfo = nullptr);
	// The actor's type for InType (InType itself for an asset), added when missing; null when refused.
	UFoliageType* AddFoliageType(const UFoliageType* InType, FFoliageInfo** OutInfo = nullptr);
	FFoliageInfo* FindInfo(const UFoliageType* InType);
	// Visits every type with its info while the callback returns true.
	void ForEachFoliageInfo(TFunctionRef<bool(UFoliageType* FoliageType, FFoliageInfo& FoliageInfo)> InOperation);

	std::shared_ptr<const void> StandInCaptureExtra() const override;
	void StandInApplyExtra(const std::shared_ptr<const void>& Extra) override;
	FString StandInDescribeExtra() const override;

	// Test hook: AddFoliageType refuses every type, as for a type whose source the actor cannot use.
	void StandInSetRefuseTypes(bool bRefuse) { bRefuseTypes = bRefuse; }
	int32 StandInNumInstances() const;

private:
	std::vector<std::pair<UFoliageType*, std::unique_ptr<FFoliageInfo>>> Infos;
	bool bRefuseTypes = false;
};
