#pragma once

#include "CoreMinimal.h"

// Builds a project's content and its open level from a small JSON description, so the host's
// sample project and the tests start from the same kind of editor state:
//   {"map": "Sample", "map_package": "/Game/Maps/Sample" (the open level's package; optional),
//    "folders": ["/Game/Empty"],
//    "assets": [{"path": "/Game/Props/SM_Crate", "class": "StaticMesh", "size": [100, 100, 100], "pivot": "bottom"},
//               {"path": "/Game/BP/BP_Lamp", "class": "Blueprint", "components": [{"mesh": "/Game/Props/SM_Pole", "location": [0, 0, 0]}]},
//               {"path": "/Game/Old/SM_Box", "class": "ObjectRedirector", "target": "/Game/Props/SM_Crate"},
//               {"path": "/Game/M/M_Stone", "class": "Material"}, ...],
//    "actors": [{"asset": "/Game/Props/SM_Crate", "label": "Crate", "location": [0, 0, 0], "rotation": [0, 90, 0],
//                "scale": [1, 1, 1], "folder": "Props", "tags": ["a"], "hidden": false, "preview": false,
//                "level": "Sub", "count": 3, "step": [100, 0, 0], "selected": true},
//               {"class": "CameraActor", "name": "CameraActor_7"}, {"class": "Actor"}, ...]}
//               {"class": "Landscape", "label": "Terrain", "quads": 7, "components": [2, 2], "height": 32768,
//                "material": "/Game/M/M_Stone", "scale": [100, 100, 100]},
//               {"class": "LandscapeStreamingProxy", "landscape": "Terrain", "section": [14, 0], "components": [1, 1]}, ...]}
// An asset's "tags" {"ApproxSize": "400x20x300"} replace the registry tags it would be saved with
// (a static mesh's "ApproxSize" from its size); {} leaves it none.
// Mesh "pivot" is "center" (the default), "bottom", or an "origin" [x, y, z] of the bounds.
// A mesh with "render_data": false was never built for drawing: it renders no thumbnail. A mesh with
// "thumbnail": [w, h] has a renderer that draws at that size whatever size is asked.
// An asset with "loads": false is listed in the registry, but its package fails to load.
// Class names: StaticMesh, Material, MaterialInstanceConstant, Texture2D, Blueprint, ObjectRedirector, World, PCGGraph
// (with "nodes"; see StandInFixtureCity.h), BlueprintDataClass (a Blueprint data asset class with its
// "fields"; see StandInFixtureCity.h), a data asset class path (an instance, with "properties"),
// and ExternalActor (registry data only: an actor package of a World Partition map, its level named
// by "outer", e.g. "/Game/Maps/Square.Square:PersistentLevel").
// An asset's "references" [paths] are what its package refers to in the registry; a Blueprint also
// refers to its components' meshes.
namespace UE::StandIn
{
bool LoadFixture(const FString& JsonText, FString& OutError);
bool LoadFixtureFile(const FString& Path, FString& OutError);
// The file a project may hold for the host to load when the editor starts.
FString GetProjectFixturePath();
} // namespace UE::StandIn
