#pragma once

#include "Components/PrimitiveComponent.h"

class UMaterialInterface;
class UStaticMesh;

class ENGINE_API UStaticMeshComponent : public UPrimitiveComponent
{
public:
	static UClass* StaticClass();
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	bool SetStaticMesh(UStaticMesh* NewMesh)
	{
		StaticMesh = NewMesh;
		StandInNoteShapeChanged();
		return true;
	}
	FBox StandInGetLocalBox() const override;

	// Materials set on the component in place of the mesh's own, by slot; the mesh's slots are not
	// modelled here, so a slot without an override has no material.
	TArray<UMaterialInterface*> OverrideMaterials;
	void SetMaterial(int32 ElementIndex, UMaterialInterface* Material)
	{
		if (ElementIndex < 0)
			return;
		if (OverrideMaterials.Num() <= ElementIndex)
			OverrideMaterials.SetNum(ElementIndex + 1);
		OverrideMaterials[ElementIndex] = Material;
	}
	UMaterialInterface* GetMaterial(int32 ElementIndex) const
	{
		return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex] : nullptr;
	}
	// The slots the component draws with: here its overrides'.
	int32 GetNumMaterials() const { return OverrideMaterials.Num(); }

private:
	UStaticMesh* StaticMesh = nullptr;
};
