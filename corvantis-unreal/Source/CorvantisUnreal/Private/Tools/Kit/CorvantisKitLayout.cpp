#include "Tools/Kit/CorvantisKitLayout.h"

#include "Tools/Kit/CorvantisKitProfile.h"
#include "Tools/Kit/Layout/CorvantisKitExamples.h"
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

bool FKit::HasRoomForExample(const FString& LevelPath) const
{
	const FString Package = FPackageName::ObjectPathToPackageName(LevelPath);
	const TArray<TSharedPtr<FJsonValue>>* Examples = nullptr;
	if (!Placement.IsValid() || !Placement->TryGetArrayField(TEXT("examples"), Examples) || !Examples)
	{
		return true;
	}
	const bool bListed = Examples->ContainsByPredicate([&Package](const TSharedPtr<FJsonValue>& Known)
		{ return Known.IsValid() && Known->Type == EJson::String && Known->AsString().Equals(Package, ESearchCase::IgnoreCase); });
	return bListed || Examples->Num() < MaxKitExamples;
}

bool FKit::AddExamples(const FString& LevelPath, bool bAdd)
{
	// The bound would cut the new level off again: it would be saved as unmarked while said marked.
	if (bAdd && !HasRoomForExample(LevelPath))
	{
		return false;
	}
	const FString Package = FPackageName::ObjectPathToPackageName(LevelPath);
	// A fresh copy: kits copied from this one share its placement and keep their list.
	TSharedPtr<FJsonObject> NewPlacement = MakeShared<FJsonObject>();
	if (Placement.IsValid())
	{
		NewPlacement->Values = Placement->Values;
	}

	TArray<TSharedPtr<FJsonValue>> Examples;
	const TArray<TSharedPtr<FJsonValue>>* Existing = nullptr;
	if (NewPlacement->TryGetArrayField(TEXT("examples"), Existing) && Existing)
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
	NewPlacement->SetArrayField(TEXT("examples"), Examples);
	BoundKitExamples(NewPlacement);
	Placement = NewPlacement;
	return SaveKitProfile(*this);
}

FString DescribePlacementStatus(const FKit& Kit)
{
	const TSharedPtr<FJsonObject> Learned = ObjectMember(Kit.Placement, TEXT("learned"));
	if (!Learned.IsValid())
	{
		// Every source discovery lists counts, also those it marks as not read: the sentence tells
		// what the kit's examples are, not what one learning run would take.
		int32 Maps = 0;
		int32 Blueprints = 0;
		for (const FExampleSource& Source : FindKitExamples(Kit, FKitLearnOptions()))
		{
			++(Source.Kind.Equals(TEXT("map"), ESearchCase::IgnoreCase) ? Maps : Blueprints);
		}
		if (Maps + Blueprints == 0)
		{
			return TEXT("not learned: no Blueprint or map places the kit's pieces together; learn_kit_layout gives default rules by kind only.");
		}
		return FString::Printf(
			TEXT("not learned: %d Blueprints and %d maps of the kit place its pieces together; learn_kit_layout reads them to learn where each piece goes."),
			Blueprints,
			Maps);
	}
	const TSharedPtr<FJsonObject> Overrides = ObjectMember(Kit.Placement, TEXT("overrides"));
	auto ArrayLength = [](const TSharedPtr<FJsonObject>& Object, const TCHAR* Name)
	{
		const TArray<TSharedPtr<FJsonValue>>* Array = nullptr;
		return Object.IsValid() && Object->TryGetArrayField(Name, Array) && Array ? Array->Num() : 0;
	};

	int32 Rules = 0;
	const TArray<TSharedPtr<FJsonValue>>* Hosts = nullptr;
	if (Learned->TryGetArrayField(TEXT("hosts"), Hosts) && Hosts)
	{
		for (const TSharedPtr<FJsonValue>& Host : *Hosts)
		{
			const TSharedPtr<FJsonObject>* HostObject = nullptr;
			if (Host.IsValid() && Host->TryGetObject(HostObject) && HostObject)
			{
				Rules += ArrayLength(*HostObject, TEXT("sets"));
			}
		}
	}
	const int32 Hand = ArrayLength(Overrides, TEXT("companions")) + ArrayLength(Overrides, TEXT("taught"));
	const TSharedPtr<FJsonObject> Street = ObjectMember(Overrides, TEXT("street"));
	const int32 StreetRules = Street.IsValid() ? Street->Values.Num() : 0;
	auto HandSuffix = [](int32 Count) { return Count >= 1 ? FString::Printf(TEXT(", plus %d taught or set by hand"), Count) : FString(); };

	bool bProposals = false;
	if (Learned->TryGetBoolField(TEXT("proposals"), bProposals) && bProposals)
	{
		return FString::Printf(
			TEXT(
				"no example of the kit shows where pieces go: %d rules proposed from names and shapes%s. build_kit_sample shows them on a sample to check; the user can correct it there or say where things go."),
			Rules,
			*HandSuffix(Hand));
	}

	TArray<FString> Sources;
	const TArray<TSharedPtr<FJsonValue>>* SourceList = nullptr;
	if (Learned->TryGetArrayField(TEXT("sources"), SourceList) && SourceList)
	{
		for (const TSharedPtr<FJsonValue>& Source : *SourceList)
		{
			const TSharedPtr<FJsonObject>* SourceObject = nullptr;
			bool bUsed = false;
			FString Package;
			if (Source.IsValid() && Source->TryGetObject(SourceObject) && SourceObject && (*SourceObject)->TryGetBoolField(TEXT("used"), bUsed) && bUsed &&
				(*SourceObject)->TryGetStringField(TEXT("package"), Package))
			{
				Sources.Add(FPackageName::GetShortName(Package));
			}
		}
	}
	const FString SourceText = Sources.Num() > 0 ? FString::Join(Sources, TEXT(", ")) : FString(TEXT("no example (default rules by kind only)"));
	return FString::Printf(TEXT("learned %d placement rules from %s%s."), Rules, *SourceText, *HandSuffix(Hand + StreetRules));
}
