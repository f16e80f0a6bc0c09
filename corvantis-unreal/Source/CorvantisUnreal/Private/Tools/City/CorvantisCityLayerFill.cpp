#include "City/CorvantisCityLayerFill.h"

void FCityLayerFill::UseMesh(const FKitMesh& Mesh, const FString& Layer)
{
	for (TPair<FKitMesh, FString>& Used : UsedMeshes)
	{
		if (Used.Key.Path == Mesh.Path)
		{
			Used.Value = Layer;
			return;
		}
	}
	UsedMeshes.Add(TPair<FKitMesh, FString>(Mesh, Layer));
}

void AddLayerChange(FCityLayerFill& Fill, const FString& Role, const FString& Node, const FString& Change)
{
	TSharedPtr<FJsonObject> Record = MakeShared<FJsonObject>();
	Record->SetStringField(TEXT("role"), Role);
	Record->SetStringField(TEXT("node"), Node);
	Record->SetStringField(TEXT("change"), Change);
	Fill.Changes.Add(MakeShared<FJsonValueObject>(Record));
}

TArray<TSharedPtr<FJsonValue>> MeshPathsToJson(const TArray<FKitMesh>& Meshes)
{
	TArray<TSharedPtr<FJsonValue>> Paths;
	for (const FKitMesh& Mesh : Meshes)
	{
		Paths.Add(MakeShared<FJsonValueString>(Mesh.Path));
	}
	return Paths;
}
