#pragma once

#include "PCGSettings.h"

// One node of a graph: its title and place on the canvas, and the settings that say what it does.
class PCG_API UPCGNode : public UObject
{
public:
	static UClass* StaticClass();

	UPCGSettings* GetSettings() const { return Settings; }
	void StandInSetSettings(UPCGSettings* InSettings) { Settings = InSettings; }

	FName NodeTitle;
	int32 PositionX = 0;
	int32 PositionY = 0;

private:
	UPCGSettings* Settings = nullptr;
};
