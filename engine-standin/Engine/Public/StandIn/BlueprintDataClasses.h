// Blueprint data asset classes declared from data, as content that ships Blueprint classes gives them:
// each instance holds its own values of every field, copied whole when the asset is duplicated.
#pragma once

#include "Engine/BlueprintGeneratedClass.h"
#include "Engine/DataAsset.h"

#include <memory>
#include <vector>

namespace UE::StandIn
{
struct FBlueprintStructDecl;

// One variable of a Blueprint class, or one member of a Blueprint structure.
struct FBlueprintFieldDecl
{
	// As the Blueprint editor shows it, blanks and capitals kept ("shape Grammar Rules").
	FString DisplayName;
	// Empty: made from the display name as the editor names Blueprint members ("ShapeGrammarRules_3_<32 hex digits>").
	FString InternalName;
	// Int32, Bool, Double, Float, String, Object, Struct or Enum.
	EStandInPropertyType Type = EStandInPropertyType::String;
	// A list of such values.
	bool bArray = false;
	// Object: the class a reference must be (null takes any object).
	UClass* ObjectClass = nullptr;
	// Struct: its members.
	std::shared_ptr<const FBlueprintStructDecl> Struct;
	// Enum: the entries' shown names; their internal names are "NewEnumerator0", "NewEnumerator1"...
	TArray<FString> EnumEntries;
};

struct FBlueprintStructDecl
{
	FString Name;
	TArray<FBlueprintFieldDecl> Fields;
};

// The built-in records a Blueprint uses: a vector (X, Y, Z) and a linear colour (R, G, B, A).
ENGINE_API std::shared_ptr<const FBlueprintStructDecl> GetVectorStructDecl();
ENGINE_API std::shared_ptr<const FBlueprintStructDecl> GetLinearColorStructDecl();

// The internal name the editor gives a Blueprint member of that display name inside Owner: the
// name without blanks, its position and a suffix that stays the same for the same owner and name.
ENGINE_API FString MakeBlueprintMemberName(const FString& Owner, const FString& DisplayName, int32 Index);

// A Blueprint-generated class at ClassPath ("/Pkg/BP/BP_Rule.BP_Rule_C") deriving from Parent (the
// data asset class or a class made here), with Fields after the parent's; it loads by that path from
// now on (a later declaration of the path replaces it). Null with OutError when a declaration is unsound.
ENGINE_API UBlueprintGeneratedClass* DeclareBlueprintDataClass(
	const FString& ClassPath, UClass* Parent, const TArray<FBlueprintFieldDecl>& Fields, FString& OutError);
} // namespace UE::StandIn
