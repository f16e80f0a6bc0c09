#pragma once

#include "PCGPin.h"
#include "PCGSettings.h"

// One node of a graph: its title and place on the canvas, and the settings that say what it does.
class PCG_API UPCGNode : public UObject
{
public:
	static UClass* StaticClass();

	UPCGSettings* GetSettings() const { return Settings; }
	void StandInSetSettings(UPCGSettings* InSettings) { Settings = InSettings; }
	const TArray<TObjectPtr<UPCGPin>>& GetInputPins() const { return InputPins; }
	const TArray<TObjectPtr<UPCGPin>>& GetOutputPins() const { return OutputPins; }
	UPCGPin* GetInputPin(const FName& Label) const;
	UPCGPin* GetOutputPin(const FName& Label) const;

	FName NodeTitle;
	int32 PositionX = 0;
	int32 PositionY = 0;

	// Stand-in set-up: the node's pins, owned by its graph.
	TArray<TObjectPtr<UPCGPin>> InputPins;
	TArray<TObjectPtr<UPCGPin>> OutputPins;

private:
	UPCGSettings* Settings = nullptr;
};
