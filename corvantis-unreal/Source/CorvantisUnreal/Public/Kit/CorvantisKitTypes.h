#pragma once

#include "CoreMinimal.h"
#include "Dom/JsonObject.h"

#ifndef CORVANTISUNREAL_API
#define CORVANTISUNREAL_API
#endif

// The kit types are public: the PCG module's city build fills its graphs from a loaded kit.

// One static mesh of a kit, with the role the scan, the analyzer, the user or the examples gave it.
struct CORVANTISUNREAL_API FKitMesh
{
	FString Path;
	FString Name;
	FString Category;
	FString Part;
	FVector Size = FVector::ZeroVector;
	bool bRoleFixed = false;
	bool bLearned = false;
	FString SubFolder;
	FString Family;
	double Confidence = 1.0;
	FString Why;

	// "category" alone when the part is empty, else "category:part".
	FString GetRoleText() const;
	// The first guess of the role from the words of the name and the size; a rule that gives only a
	// category leaves the part as it is.
	void GuessRoleFromWords();
};

// A kit built for one call from its folders; never kept between calls. Copies share Analysis and Placement.
struct CORVANTISUNREAL_API FKit
{
	TArray<FKitMesh> Meshes;
	FString Kind;
	FString Name;
	FString FolderText;
	TArray<FString> Folders;
	int32 StaticMeshCount = 0;
	TMap<FString, int32> OtherAssetCounts;
	TMap<FString, TArray<FString>> OtherAssetExamples;
	TMap<FString, FString> HandRoles;
	TSharedPtr<FJsonObject> Analysis;
	TSharedPtr<FJsonObject> Placement;

	// The analysis' "storey_cm" when above 50, else 300 (also without an analysis).
	double GetStoreyCm() const;
	// Adds (or removes) a level to the placement's "examples", then saves the profile;
	// the result is the save's. A level the examples have no room for is not added (false).
	bool AddExamples(const FString& LevelPath, bool bAdd);
	// Whether the level is an example already, or the examples have room for one more.
	bool HasRoomForExample(const FString& LevelPath) const;
	// The meshes of that role in kit order (both halves ignore case; an empty part matches any part).
	// The pointers stay valid while the kit lives and Meshes is unchanged.
	TArray<FKitMesh*> FindMeshesByRole(const FString& Category, const FString& Part);
	TArray<const FKitMesh*> FindMeshesByRole(const FString& Category, const FString& Part) const;
	// Sets Kind from the meshes' roles: "mixed", "modular", "whole_buildings", "trees_only" or "none".
	void ClassifyKitKind();
};
