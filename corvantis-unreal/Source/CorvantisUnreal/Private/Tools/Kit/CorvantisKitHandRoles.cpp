#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Tools/Kit/CorvantisKitScan.h"
#include "Dom/JsonValue.h"

namespace
{
void AddRejection(TArray<TSharedPtr<FJsonValue>>& Rejected, const FString& Key, const FString& Why)
{
	TSharedPtr<FJsonObject> Entry = MakeShared<FJsonObject>();
	Entry->SetStringField(TEXT("mesh"), Key);
	Entry->SetStringField(TEXT("why"), Why);
	Rejected.Add(MakeShared<FJsonValueObject>(Entry));
}

// The one mesh a name or object path names (the first in kit order), else every mesh of that family.
TArray<const FKitMesh*> FindRoleTargets(const FKit& Kit, const FString& Key)
{
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (Mesh.Name.Equals(Key, ESearchCase::IgnoreCase) || Mesh.Path.Equals(Key, ESearchCase::IgnoreCase) ||
			Mesh.Path.StartsWith(Key + TEXT("."), ESearchCase::IgnoreCase))
		{
			return {&Mesh};
		}
	}
	TArray<const FKitMesh*> Family;
	for (const FKitMesh& Mesh : Kit.Meshes)
	{
		if (!Mesh.Family.IsEmpty() && Mesh.Family.Equals(Key, ESearchCase::IgnoreCase))
		{
			Family.Add(&Mesh);
		}
	}
	return Family;
}
} // namespace

bool SetKitRoles(
	const FString& KitName, const TSharedPtr<FJsonObject>& Roles, bool bReset, FKit& OutKit, TArray<TSharedPtr<FJsonValue>>& OutRejected, FString& OutError)
{
	FKit Loaded;
	if (!LoadKit(KitName, Loaded, OutError))
	{
		return false;
	}
	const bool bHasMembers = Roles.IsValid() && Roles->Values.Num() > 0;
	if (!bHasMembers && !bReset)
	{
		OutError = TEXT("roles is empty: pass { mesh name: role }, or reset true to clear the roles set by hand.");
		return false;
	}

	TMap<FString, FString> NewRoles;
	if (!bReset)
	{
		NewRoles = Loaded.HandRoles;
	}
	if (bHasMembers)
	{
		const FString UnknownRole = TEXT("unknown role: use one of ") + FString::Join(GetKnownRoles(), TEXT(", ")) + TEXT(", or auto");
		for (const auto& Member : Roles->Values)
		{
			FString Text;
			const bool bText = Member.Value.IsValid() && Member.Value->TryGetString(Text);
			const bool bAuto = bText && Text.TrimStartAndEnd().Equals(TEXT("auto"), ESearchCase::IgnoreCase);
			FString Category, Part;
			if (!bAuto && (!bText || !NormalizeRoleName(Text, Category, Part)))
			{
				AddRejection(OutRejected, Member.Key, UnknownRole);
				continue;
			}
			const TArray<const FKitMesh*> Targets = FindRoleTargets(Loaded, Member.Key);
			if (Targets.Num() == 0)
			{
				AddRejection(OutRejected, Member.Key, TEXT("not a mesh or a family of this kit (names and families from analyze_kit)"));
				continue;
			}
			const FString Role = Part.IsEmpty() ? Category : Category + TEXT(":") + Part;
			for (const FKitMesh* Target : Targets)
			{
				if (bAuto)
				{
					NewRoles.Remove(Target->Path);
				}
				else
				{
					// Keyed by the mesh's own spelling of its path, not an older one of another case.
					NewRoles.Remove(Target->Path);
					NewRoles.Add(Target->Path, Role);
				}
			}
		}
	}

	FKit Changed = Loaded;
	Changed.HandRoles = NewRoles;
	if (!SaveKitProfile(Changed))
	{
		// The rescan would read the old roles and report them as if the change had been made.
		OutError = FString::Printf(TEXT("Could not write the kit profile Norwenthal/Kits/%s.json: the roles were not changed."), *MakeKitFileName(Loaded.Name));
		return false;
	}
	return ScanKitFolders(Loaded.Folders, Loaded.Name, OutKit, OutError);
}
