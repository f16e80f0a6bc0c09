#pragma once

#include "PCGSettings.h"

enum class EPCGActorFilter : uint8
{
	Self,
	Parent,
	Root,
	AllWorldActors,
	Original,
};

enum class EPCGActorSelection : uint8
{
	ByTag,
	ByClass,
	Unknown,
};

// Which actors a node reads its data from.
struct FPCGActorSelectorSettings
{
	EPCGActorFilter ActorFilter = EPCGActorFilter::Self;
	EPCGActorSelection ActorSelection = EPCGActorSelection::ByTag;
	FName ActorSelectionTag;
	bool bSelectMultiple = false;
	// Only actors whose bounds overlap the generating component's are read.
	bool bMustOverlapSelf = true;
};

// A node that reads data from actors of the world.
class PCG_API UPCGDataFromActorSettings : public UPCGSettings
{
public:
	static UClass* StaticClass();
	void StandInCopyFrom(const UObject& Source) override;

	FPCGActorSelectorSettings ActorSelector;
	// Only the components that overlap the generating component are read.
	bool bComponentsMustOverlapSelf = true;
};
