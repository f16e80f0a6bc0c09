#pragma once

#include "CoreMinimal.h"
#include "Kit/CorvantisKitTypes.h"
#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

class UPackage;

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// The filling is public: the PCG module walks the city graph copies with it.

// The options the city tool hands to the filling of a copied city graph.
struct FCityLayerFillOptions
{
	bool bRealSize = false;
	double StreetPropSpacingCm = 1500.0;
	bool bDressAfterGeneration = true;
};

// One filling of a copied city graph from the kit, carried through all of its steps.
struct CORVANTISUNREAL_API FCityLayerFill
{
	explicit FCityLayerFill(const FKit& InKit) : Kit(InKit) {}

	const FKit& Kit;
	// The building shape grammar definition made for the kit; empty when the kit got none.
	FString BuildingGrammarPath;
	// The copied graph's folder: copies of nested graphs go there.
	FString GraphFolder;
	// What each step changed, or declined to change: {"role", "node", "change"}, in order.
	TArray<TSharedPtr<FJsonValue>> Changes;
	// Touched packages, each once; the creator adds the graph's own and saves them all.
	TArray<UPackage*> PackagesToSave;
	bool bBuildingsFilled = false;
	bool bTreesFilled = false;
	bool bRealSize = false;
	double StreetPropSpacingCm = 1500.0;
	bool bStreetPropsAdded = false;
	bool bDressAfterGeneration = true;
	TSet<FString> FilledLayers;
	// Kit meshes with the layer each was used for, in first-use order; a later use of a mesh
	// changes its layer in place.
	TArray<TPair<FKitMesh, FString>> UsedMeshes;
	// Source asset path -> the kit copy's path (empty when nothing changed).
	TMap<FString, FString> RoadGrammarCopies;
	TMap<FString, FString> RoadRuleCopies;

	void UseMesh(const FKitMesh& Mesh, const FString& Layer);
};

// Records what a step did to a node for a layer.
CORVANTISUNREAL_API void AddLayerChange(FCityLayerFill& Fill, const FString& Role, const FString& Node, const FString& Change);

// The meshes' object paths, in order.
CORVANTISUNREAL_API TArray<TSharedPtr<FJsonValue>> MeshPathsToJson(const TArray<FKitMesh>& Meshes);
