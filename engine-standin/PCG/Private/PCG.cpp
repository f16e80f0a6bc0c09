#include "Components/PrimitiveComponent.h"
#include "Modules/ModuleManager.h"
#include "PCGSubgraph.h"
#include "PCGVolume.h"
#include "UObject/Class.h"

#define STANDIN_PCG_CLASS(Type, ShortName, Super, Make)                                                                                                        \
	UClass* Type::StaticClass()                                                                                                                                \
	{                                                                                                                                                          \
		static UClass Class(TEXT(ShortName), TEXT("/Script/PCG"), Super::StaticClass(), CLASS_None, TEXT(""), Make, {});                                       \
		return &Class;                                                                                                                                         \
	}

STANDIN_PCG_CLASS(UPCGGraphInterface, "PCGGraphInterface", UObject, nullptr)
STANDIN_PCG_CLASS(UPCGGraph, "PCGGraph", UPCGGraphInterface, []() -> UObject* { return new UPCGGraph(); })
STANDIN_PCG_CLASS(UPCGGraphInstance, "PCGGraphInstance", UPCGGraphInterface, []() -> UObject* { return new UPCGGraphInstance(); })
STANDIN_PCG_CLASS(UPCGNode, "PCGNode", UObject, []() -> UObject* { return new UPCGNode(); })
STANDIN_PCG_CLASS(UPCGSettings, "PCGSettings", UObject, []() -> UObject* { return new UPCGSettings(); })
STANDIN_PCG_CLASS(UPCGSubgraphSettings, "PCGSubgraphSettings", UPCGSettings, []() -> UObject* { return new UPCGSubgraphSettings(); })
STANDIN_PCG_CLASS(UPCGComponent, "PCGComponent", UActorComponent, []() -> UObject* { return new UPCGComponent(); })
STANDIN_PCG_CLASS(APCGVolume, "PCGVolume", AActor, []() -> UObject* { return new APCGVolume(); })

void UPCGSettings::StandInCopyFrom(const UObject& Source)
{
	if (const UPCGSettings* From = Cast<UPCGSettings>(&Source))
		bEnabled = From->bEnabled;
}

UPCGSubgraphSettings::UPCGSubgraphSettings() : OwnedInstance(new UPCGGraphInstance())
{
	OwnedInstance->StandInSetClass(UPCGGraphInstance::StaticClass());
	SubgraphInstance = OwnedInstance.get();
}

void UPCGSubgraphSettings::StandInCopyFrom(const UObject& Source)
{
	UPCGSettings::StandInCopyFrom(Source);
	if (const UPCGSubgraphSettings* From = Cast<UPCGSubgraphSettings>(&Source))
		SubgraphInstance->SetGraph(From->SubgraphInstance ? From->SubgraphInstance->Graph : nullptr);
}

UPCGNode* UPCGGraph::StandInAddNode(UClass* SettingsClass, UPCGSettings*& OutSettings)
{
	OutSettings = SettingsClass ? Cast<UPCGSettings>(SettingsClass->CreateInstance()) : nullptr;
	if (!OutSettings)
		return nullptr;
	Owned.emplace_back(OutSettings);
	UPCGNode* Node = Cast<UPCGNode>(UPCGNode::StaticClass()->CreateInstance());
	Owned.emplace_back(Node);
	Node->StandInSetSettings(OutSettings);
	Nodes.Add(Node);
	return Node;
}

void UPCGGraph::StandInCopyFrom(const UObject& Source)
{
	const UPCGGraph* From = Cast<UPCGGraph>(&Source);
	if (!From)
		return;
	for (const UPCGNode* SourceNode : From->Nodes)
	{
		const UPCGSettings* SourceSettings = SourceNode->GetSettings();
		UPCGSettings* Settings = nullptr;
		UPCGNode* Node = StandInAddNode(SourceSettings ? SourceSettings->GetClass() : nullptr, Settings);
		if (!Node)
			continue;
		Settings->StandInCopyFrom(*SourceSettings);
		Node->NodeTitle = SourceNode->NodeTitle;
		Node->PositionX = SourceNode->PositionX;
		Node->PositionY = SourceNode->PositionY;
	}
}

APCGVolume::APCGVolume()
{
	UPrimitiveComponent* Brush = StandInAddComponent<UPrimitiveComponent>(TEXT("BrushComponent0"));
	Brush->StandInSetLocalBox(FBox(FVector(-100.0, -100.0, -100.0), FVector(100.0, 100.0, 100.0)));
	Brush->StandInSetCollisionEnabled(false);
	PCGComponent = StandInAddComponent<UPCGComponent>(TEXT("PCGComponent"));
}

IMPLEMENT_MODULE(FDefaultModuleImpl, PCG)
