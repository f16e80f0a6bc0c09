#pragma once

#include "FoliageType.h"

class UStaticMesh;

class FOLIAGE_API UFoliageType_InstancedStaticMesh : public UFoliageType
{
public:
	static UClass* StaticClass();
	UStaticMesh* GetStaticMesh() const { return Mesh; }
	void SetStaticMesh(UStaticMesh* InMesh) { Mesh = InMesh; }
	UObject* GetSource() const override;

	UStaticMesh* Mesh = nullptr;
};
