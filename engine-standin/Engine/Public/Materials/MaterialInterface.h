#pragma once

#include "Engine/EngineTypes.h"
#include "UObject/Object.h"

class ENGINE_API UMaterialInterface : public UObject
{
public:
	static UClass* StaticClass();
	// Wants the material's textures in for ForceDuration seconds. The stand-in's textures are its
	// meshes' (UStaticMesh::SetForceMipLevelsToBeResident): the request is only remembered.
	void SetForceMipLevelsToBeResident(bool OverrideForceMiplevelsToBeResident, bool bForceMiplevelsToBeResidentValue, float ForceDuration,
		int32 CinematicTextureGroups = 0, bool bFastResponse = false)
	{
		bStandInForcedResident = OverrideForceMiplevelsToBeResident && bForceMiplevelsToBeResidentValue && ForceDuration > 0.0f;
	}
	bool StandInIsForcedResident() const { return bStandInForcedResident; }

private:
	bool bStandInForcedResident = false;
};
