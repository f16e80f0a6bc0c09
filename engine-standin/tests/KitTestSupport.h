// Kits written by hand for the kit analyzer's tests, and their documents as ordered JSON.
#pragma once

#include "TestSupport.h"

#include "Tools/CorvantisToolResult.h"
#include "Tools/Kit/CorvantisKitRoles.h"
#include "Policies/CondensedJsonPrintPolicy.h"
#include "Serialization/JsonSerializer.h"
#include "Serialization/JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace KitTest
{
using json = nlohmann::ordered_json;
using TestSupport::Utf8;

struct FPiece
{
	const char* Name;
	double X, Y, Z;
	const char* SubFolder = "";
	const char* Role = ""; // "category" or "category:part"; empty leaves the guess to the test
	bool bFixed = false;
};

inline FKitMesh MakeMesh(const FPiece& P)
{
	FKitMesh Mesh;
	Mesh.Name = FString(P.Name);
	Mesh.SubFolder = FString(P.SubFolder);
	Mesh.Path = FString(TEXT("/Game/Kit/")) + (Mesh.SubFolder.IsEmpty() ? FString() : Mesh.SubFolder + TEXT("/")) + Mesh.Name + TEXT(".") + Mesh.Name;
	Mesh.Size = FVector(P.X, P.Y, P.Z);
	const FString Role(P.Role);
	if (!Role.Split(TEXT(":"), &Mesh.Category, &Mesh.Part))
	{
		Mesh.Category = Role;
	}
	Mesh.bRoleFixed = P.bFixed;
	if (P.bFixed)
	{
		Mesh.Why = TEXT("set by hand");
	}
	return Mesh;
}

inline FKit MakeKit(std::initializer_list<FPiece> Pieces)
{
	FKit Kit;
	for (const FPiece& P : Pieces)
		Kit.Meshes.Add(MakeMesh(P));
	return Kit;
}

inline TSharedPtr<FJsonObject> ParseObject(const std::string& Text)
{
	TSharedPtr<FJsonObject> Object;
	FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FString(Text.c_str())), Object);
	return Object;
}

inline json ToJson(const TSharedPtr<FJsonObject>& Object)
{
	FString Text;
	FJsonSerializer::Serialize(Object.ToSharedRef(), TJsonWriterFactory<TCHAR, TCondensedJsonPrintPolicy<TCHAR>>::Create(&Text));
	return json::parse(Utf8(Text));
}

// A builder's answer as the tests read it: a success's members without "ok", or nothing with the
// failure's text in Error; a failure where the caller expects none (no Error) fails the test.
inline json ReadBuild(const FCorvantisToolResult& Result, std::string* Error)
{
	const std::string Text = Result.IsOk() ? std::string() : Utf8(Result.GetMessage());
	if (Error)
		*Error = Text;
	else
		EXPECT_EQ(Text, "");
	return Result.IsOk() ? ToJson(TSharedPtr<FJsonObject>(Result.CopyPayload())) : json::object();
}

inline json ToJson(const TArray<TSharedPtr<FJsonValue>>& Values)
{
	TSharedPtr<FJsonObject> Holder = MakeShared<FJsonObject>();
	Holder->SetArrayField(TEXT("v"), Values);
	return ToJson(Holder)["v"];
}

inline std::string Role(const FKitMesh& Mesh)
{
	return Utf8(Mesh.GetRoleText());
}

inline std::vector<std::string> Strings(const TArray<FString>& List)
{
	std::vector<std::string> Out;
	for (const FString& S : List)
		Out.push_back(Utf8(S));
	return Out;
}

// A static mesh as the fixture files describe one: its path and its size in centimetres.
inline json Mesh(const std::string& Path, double X, double Y, double Z)
{
	return {{"path", Path}, {"class", "StaticMesh"}, {"size", {X, Y, Z}}};
}
} // namespace KitTest
