#include "Tools/Kit/CorvantisKitLayout.h"

#include "Tools/Kit/CorvantisKitProfile.h"
#include "Dom/JsonValue.h"
#include "Misc/PackageName.h"

namespace
{
TSharedPtr<FJsonObject> ObjectMember(const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
{
	const TSharedPtr<FJsonObject>* Found = nullptr;
	if (Object.IsValid() && Object->TryGetObjectField(Name, Found) && Found && Found->IsValid())
	{
		return *Found;
	}
	return nullptr;
}

void AddRoles(const TSharedPtr<FJsonObject>& Roles, TMap<FString, FString>& Out)
{
	if (!Roles.IsValid())
	{
		return;
	}
	for (const auto& Pair : Roles->Values)
	{
		FString Role;
		if (!Pair.Value.IsValid() || Pair.Value->Type != EJson::String)
		{
			Role.Empty();
		}
		else
		{
			Role = Pair.Value->AsString();
		}
		Out.Add(Pair.Key, Role);
	}
}
} // namespace

TMap<FString, FString> ReadLearnedRoles(const TSharedPtr<FJsonObject>& Placement)
{
	TMap<FString, FString> Roles;
	AddRoles(ObjectMember(ObjectMember(Placement, TEXT("learned")), TEXT("roles")), Roles);
	AddRoles(ObjectMember(ObjectMember(Placement, TEXT("overrides")), TEXT("taught_roles")), Roles);
	return Roles;
}

double FKit::GetStoreyCm() const
{
	double Storey = 0.0;
	if (Analysis.IsValid() && Analysis->TryGetNumberField(TEXT("storey_cm"), Storey) && Storey > 50.0)
	{
		return Storey;
	}
	return 300.0;
}

bool FKit::AddExamples(const FString& LevelPath, bool bAdd)
{
	const FString Package = FPackageName::ObjectPathToPackageName(LevelPath);
	TSharedPtr<FJsonObject> NewPlacement = Placement.IsValid() ? Placement : MakeShared<FJsonObject>();
	TSharedPtr<FJsonObject> Overrides = ObjectMember(NewPlacement, TEXT("overrides"));
	if (!Overrides.IsValid())
	{
		Overrides = MakeShared<FJsonObject>();
		NewPlacement->SetObjectField(TEXT("overrides"), Overrides);
	}

	TArray<TSharedPtr<FJsonValue>> Examples;
	const TArray<TSharedPtr<FJsonValue>>* Existing = nullptr;
	if (Overrides->TryGetArrayField(TEXT("examples"), Existing) && Existing)
	{
		Examples = *Existing;
	}
	bool bListed = false;
	for (int32 Index = Examples.Num() - 1; Index >= 0; --Index)
	{
		if (Examples[Index].IsValid() && Examples[Index]->Type == EJson::String && Examples[Index]->AsString().Equals(Package, ESearchCase::IgnoreCase))
		{
			bListed = true;
			if (!bAdd)
			{
				Examples.RemoveAt(Index);
			}
		}
	}
	if (bAdd && !bListed)
	{
		Examples.Add(MakeShared<FJsonValueString>(Package));
	}
	Overrides->SetArrayField(TEXT("examples"), Examples);
	Placement = NewPlacement;
	return SaveKitProfile(*this);
}
