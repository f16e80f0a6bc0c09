#include "Tools/Kit/CorvantisKitScan.h"

#include "Tools/CorvantisToolArgs.h"
#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKitAnalyzer.h"
#include "Tools/Kit/CorvantisKitLayout.h"
#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "AssetRegistry/AssetRegistryModule.h"
#include "Engine/StaticMesh.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"

namespace
{
// Registry records in engine name order; one name in two folders keeps one order on every scan.
void SortByAssetName(TArray<FAssetData>& Records)
{
	Records.Sort(
		[](const FAssetData& A, const FAssetData& B)
		{
			const int32 ByName = A.AssetName.Compare(B.AssetName);
			return ByName != 0 ? ByName < 0 : A.PackageName.ToString().Compare(B.PackageName.ToString(), ESearchCase::IgnoreCase) < 0;
		});
}

// The registry's "ApproxSize" ("400x20x300"); false when it is missing or not three parts.
bool ReadApproxSize(const FAssetData& Record, FVector& OutSize)
{
	FString Text;
	if (!Record.GetTagValue(TEXT("ApproxSize"), Text))
	{
		return false;
	}
	TArray<FString> Parts;
	FString Part;
	for (int32 Index = 0; Index <= Text.Len(); ++Index)
	{
		if (Index == Text.Len() || Text[Index] == TEXT('x'))
		{
			if (!Part.IsEmpty())
			{
				Parts.Add(Part);
			}
			Part.Empty();
			continue;
		}
		Part += Text[Index];
	}
	if (Parts.Num() != 3)
	{
		return false;
	}
	OutSize = FVector(FCString::Atod(*Parts[0]), FCString::Atod(*Parts[1]), FCString::Atod(*Parts[2]));
	return true;
}

FVector MeasureMesh(const FAssetData& Record)
{
	FVector Size;
	if (ReadApproxSize(Record, Size))
	{
		return Size;
	}
	if (const UStaticMesh* Mesh = Cast<UStaticMesh>(Record.GetAsset()))
	{
		const FBox Box = Mesh->GetBoundingBox();
		return Box.Max - Box.Min;
	}
	return FVector::ZeroVector;
}

FString FindSubFolder(const FString& PackagePath, const TArray<FString>& Folders)
{
	for (const FString& Folder : Folders)
	{
		if (PackagePath.Equals(Folder, ESearchCase::IgnoreCase) || PackagePath.StartsWith(Folder + TEXT("/"), ESearchCase::IgnoreCase))
		{
			FString Sub = PackagePath.Mid(Folder.Len());
			while (Sub.StartsWith(TEXT("/")))
			{
				Sub = Sub.Mid(1);
			}
			while (Sub.EndsWith(TEXT("/")))
			{
				Sub = Sub.LeftChop(1);
			}
			return Sub;
		}
	}
	return FString();
}

FKitMesh MakeKitMesh(const FAssetData& Record, const FKit& Kit, const TMap<FString, FString>& LearnedRoles)
{
	FKitMesh Mesh;
	Mesh.Path = Record.GetObjectPathString();
	Mesh.Name = Record.AssetName.ToString();
	Mesh.Confidence = 1.0;
	Mesh.Size = MeasureMesh(Record);
	Mesh.SubFolder = FindSubFolder(Record.PackagePath.ToString(), Kit.Folders);
	Mesh.GuessRoleFromWords();

	FString Category, Part;
	if (const FString* HandRole = Kit.HandRoles.Find(Mesh.Path))
	{
		// A hand role that is no known role leaves the guess, and the examples are not asked either.
		if (NormalizeRoleName(*HandRole, Category, Part))
		{
			if (Category.Equals(TEXT("structure"), ESearchCase::IgnoreCase) && Part.IsEmpty())
			{
				Part = GuessStructureRole(Mesh.Name, Mesh.Size);
			}
			Mesh.Category = Category;
			Mesh.Part = Part;
			Mesh.bRoleFixed = true;
			Mesh.Why = TEXT("set by hand");
		}
	}
	else if (const FString* Learned = LearnedRoles.Find(Mesh.Path); Learned && NormalizeRoleName(*Learned, Category, Part))
	{
		Mesh.Category = Category;
		Mesh.Part = Part;
		Mesh.bRoleFixed = true;
		Mesh.bLearned = true;
		Mesh.Confidence = 0.9;
		Mesh.Why = TEXT("placed this way in the kit's own examples (learn_kit_layout)");
	}
	return Mesh;
}
} // namespace

FString NormalizeContentFolder(const FString& Folder)
{
	FString Out = Folder.TrimStartAndEnd();
	if (Out.EndsWith(TEXT("/")))
	{
		Out = Out.LeftChop(1);
	}
	if (!Out.StartsWith(TEXT("/")))
	{
		Out = TEXT("/Game/") + Out;
	}
	return Out;
}

FString FindTooLongKitFolder(const TArray<FString>& Folders)
{
	for (const FString& Given : Folders)
	{
		if (!FitsInAName(NormalizeContentFolder(Given)))
		{
			return TooLongAsAPathError(TEXT("folder"), Given);
		}
	}
	return FString();
}

FString MakeKitFileName(const FString& KitName)
{
	const FString Name = FPaths::MakeValidFileName(KitName.TrimStartAndEnd()).Replace(TEXT(" "), TEXT("_"));
	return Name.IsEmpty() ? FString(TEXT("Kit")) : Name;
}

FString MakeContentName(const FString& Text, const TCHAR* Fallback)
{
	constexpr int32 MaxContentNameLength = 64;
	const FString Trimmed = Text.TrimStartAndEnd();
	FString Name;
	for (int32 Index = 0; Index < Trimmed.Len(); ++Index)
	{
		const TCHAR C = Trimmed[Index];
		if (Name.Len() >= MaxContentNameLength)
		{
			break;
		}
		if (C == TEXT(' '))
		{
			Name.AppendChar(TEXT('_'));
		}
		else if (FChar::IsAlnum(C) || C == TEXT('_') || C == TEXT('-'))
		{
			Name.AppendChar(C);
		}
	}
	for (int32 Index = 0; Index < Name.Len(); ++Index)
	{
		if (Name[Index] != TEXT('_'))
		{
			return Name;
		}
	}
	return FString(Fallback);
}

FString MakeKitNameFromFolders(const TArray<FString>& Folders)
{
	TArray<FString> Segments;
	for (const FString& Folder : Folders)
	{
		Segments.Add(FPaths::GetCleanFilename(NormalizeContentFolder(Folder)));
	}
	return MakeKitFileName(FString::Join(Segments, TEXT("+")));
}

bool ScanKitFolders(const TArray<FString>& Folders, const FString& KitName, FKit& OutKit, FString& OutError)
{
	if (IsDiscoveringAssets())
	{
		OutError = StillScanningMessage;
		return false;
	}
	TArray<FString> List;
	for (const FString& Given : Folders)
	{
		if (Given.TrimStartAndEnd().IsEmpty())
		{
			continue;
		}
		const FString Folder = NormalizeContentFolder(Given);
		if (!FitsInAName(Folder))
		{
			// The registry makes a name of every folder, and the engine stops on one this long.
			OutError = TooLongAsAPathError(TEXT("folder"), Given);
			return false;
		}
		if (!List.ContainsByPredicate([&Folder](const FString& Known) { return Known.Equals(Folder, ESearchCase::IgnoreCase); }))
		{
			List.Add(Folder);
		}
	}
	if (List.Num() == 0)
	{
		OutError = TEXT("No folder given: pass a content folder such as /Game/MyKit.");
		return false;
	}

	OutKit.Name = KitName.IsEmpty() ? MakeKitNameFromFolders(List) : MakeKitFileName(KitName);
	TArray<FString> ProfileFolders;
	LoadKitProfile(OutKit.Name, ProfileFolders, OutKit.HandRoles, &OutKit.Placement);
	const TMap<FString, FString> LearnedRoles = ReadLearnedRoles(OutKit.Placement);
	OutKit.Folders = List;
	OutKit.FolderText = FString::Join(List, TEXT(", "));

	const IAssetRegistry& Registry = FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get();
	FARFilter Filter;
	for (const FString& Folder : List)
	{
		Filter.PackagePaths.Add(FName(Folder));
	}
	Filter.bRecursivePaths = true;
	FARFilter Everything = Filter;
	Filter.ClassPaths.Add(UStaticMesh::StaticClass()->GetClassPathName());
	TArray<FAssetData> Records;
	Registry.GetAssets(Filter, Records);
	if (Records.Num() == 0)
	{
		OutError = FString::Printf(TEXT("No static meshes under %s. Check the folder with list_assets (path like /Game/MyKit)."), *OutKit.FolderText);
		return false;
	}
	SortByAssetName(Records);
	OutKit.StaticMeshCount = Records.Num();

	TArray<FAssetData> Others;
	Registry.GetAssets(Everything, Others);
	SortByAssetName(Others);
	for (const FAssetData& Record : Others)
	{
		const FString ClassName = Record.AssetClassPath.GetAssetName().ToString();
		if (ClassName.Equals(TEXT("StaticMesh"), ESearchCase::IgnoreCase))
		{
			continue;
		}
		++OutKit.OtherAssetCounts.FindOrAdd(ClassName);
		TArray<FString>& Examples = OutKit.OtherAssetExamples.FindOrAdd(ClassName);
		if (Examples.Num() < 3)
		{
			Examples.Add(Record.AssetName.ToString());
		}
	}

	for (int32 Index = 0; Index < Records.Num() && OutKit.Meshes.Num() < MaxKitMeshes; ++Index)
	{
		OutKit.Meshes.Add(MakeKitMesh(Records[Index], OutKit, LearnedRoles));
	}
	OutKit.Analysis = AnalyzeKit(OutKit);
	OutKit.ClassifyKitKind();
	SaveKitProfile(OutKit);
	return true;
}

bool IsDiscoveringAssets()
{
	return FModuleManager::LoadModuleChecked<FAssetRegistryModule>(TEXT("AssetRegistry")).Get().IsLoadingAssets();
}

bool LoadKit(const FString& KitName, FKit& OutKit, FString& OutError)
{
	TArray<FString> Folders;
	TMap<FString, FString> UnusedRoles;
	if (LoadKitProfile(KitName, Folders, UnusedRoles, nullptr) && Folders.Num() > 0)
	{
		return ScanKitFolders(Folders, KitName, OutKit, OutError);
	}
	OutError = FString::Printf(TEXT("No kit profile named %s: classify_assets with its folder makes one."), *MakeKitFileName(KitName));
	return false;
}
