#pragma once

#include "Components/PrimitiveComponent.h"

class UStaticMesh;

class ENGINE_API UStaticMeshComponent : public UPrimitiveComponent
{
public:
	static UClass* StaticClass();
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	bool SetStaticMesh(UStaticMesh* NewMesh)
	{
		StaticMesh = NewMesh;
		return true;
	}
	FBox StandInGetLocalBox() const override;

private:
	UStaticMesh* StaticMesh = nullptr;
};
