#pragma once

#include "Tools/Kit/CorvantisKit.h"
#include "Dom/JsonValue.h"
#include "Math/RandomStream.h"
#include "Math/Transform.h"
#include "Templates/Function.h"

// The companion rules of a kit, read from its placement object: "learned" (what the layout learner
// found), "overrides" (what the user taught or set by hand) and "examples" (the levels marked as the
// kit's examples). Rules are looked up by "host object path|tier", the tier being "ground", "upper",
// "top" or "any"; ids name rules for switching them off: "host>companion", "host>*" (short names)
// and "street:<piece>", compared in lower case.

// One piece placed with a host: "insert" (in the host's hole), "attach" (on its face), "assembly"
// (part of a prop) or empty; Relative is its transform in the host's frame.
struct FCompanionPiece
{
	FString Mesh;
	FString Kind;
	FTransform Relative;
};

// Pieces placed together on a share P of the host's pieces; Origin is "learned", "taught",
// "heuristic" or "override".
struct FCompanionRule
{
	double P = 0.0;
	TArray<FCompanionPiece> Pieces;
	FString Origin;
};

using FCompanionRuleMap = TMap<FString, TArray<FCompanionRule>>;

struct FCompanionRules
{
	FCompanionRuleMap Taught;
	FCompanionRuleMap Learned;
	FCompanionRuleMap Hand;
};

enum class EPieceGroup : uint8
{
	Other = 0,
	FacadeModule = 1,
	GroundSurface = 2,
	StreetOrRooftopProp = 3,
};

// Kit piece by object path (letter case ignored).
using FKitPieceMap = TMap<FString, const FKitMesh*>;
FKitPieceMap MakeKitPieceMap(const FKit& Kit);

FCompanionRules BuildCompanionRules(const FKit& Kit);
// Appends the sets of host entries (learned "hosts" or overrides "taught") to Target; items whose
// mesh is not a kit piece, is excluded by hand or is switched off are dropped, and so is a set left
// without items.
void ReadRuleSets(const FKitPieceMap& Pieces, const TSet<FString>& DisabledIds, const TArray<TSharedPtr<FJsonValue>>* HostEntries, const FString& Origin,
	FCompanionRuleMap& Target);
// Taught host|tier, taught host|any, learned host|tier, learned host|any: the first found.
const TArray<FCompanionRule>* FindRuleByKey(const FCompanionRules& Rules, const FString& Host, const FString& Tier);
bool HasRuleKey(const FCompanionRules& Rules, const FString& Host, const FString& Tier);
// Places at most one set of the rule list found for the host (one draw), then each hand rule of
// host|tier and host|any by a draw of its own. The draws are taken in this order from Stream, so a
// seed repeats the result. Callback gets each piece and its world transform.
void PlaceCompanionsOfHost(const FCompanionRules& Rules, const FString& Host, const FString& Tier, const FTransform& HostTransform, FRandomStream& Stream,
	TFunctionRef<void(const FCompanionPiece&, const FTransform&)> Callback);
// The lists PlaceCompanionsOfHost draws from for one host and tier, looked up once for callers that
// place on many pieces of the same mesh; pointers into Rules.
struct FHostCompanionLists
{
	const TArray<FCompanionRule>* Sets = nullptr;
	const TArray<FCompanionRule>* HandTier = nullptr;
	const TArray<FCompanionRule>* HandAny = nullptr;
};
FHostCompanionLists FindHostCompanionLists(const FCompanionRules& Rules, const FString& Host, const FString& Tier);
void PlaceCompanionsFromLists(const FHostCompanionLists& Lists, const FTransform& HostTransform, FRandomStream& Stream,
	TFunctionRef<void(const FCompanionPiece&, const FTransform&)> Callback);
// The draws of PlaceCompanionsFromLists, each piece drawn handed to Visit in the same order, for
// callers that put the pieces in the host's frame themselves (FCompanionComposer).
template <typename VisitType>
void DrawCompanionsFromLists(const FHostCompanionLists& Lists, FRandomStream& Stream, VisitType&& Visit)
{
	if (const TArray<FCompanionRule>* List = Lists.Sets)
	{
		double Total = 0.0;
		for (const FCompanionRule& Rule : *List)
		{
			Total += Rule.P;
		}
		const double Roll = double(Stream.GetFraction()) * FMath::Max(Total, 1.0);
		double Running = 0.0;
		for (const FCompanionRule& Rule : *List)
		{
			Running += Rule.P;
			if (Running > Roll)
			{
				for (const FCompanionPiece& Piece : Rule.Pieces)
				{
					Visit(Piece);
				}
				break;
			}
		}
	}
	for (const TArray<FCompanionRule>* List : {Lists.HandTier, Lists.HandAny})
	{
		if (!List)
		{
			continue;
		}
		for (const FCompanionRule& Rule : *List)
		{
			if (double(Stream.GetFraction()) < Rule.P)
			{
				for (const FCompanionPiece& Piece : Rule.Pieces)
				{
					Visit(Piece);
				}
			}
		}
	}
}

// The same bits, not only the same value: a zero's sign and a NaN's payload reach what is computed
// from a rotation, so a result kept for one is reused only for the same bits.
bool IsSameRotation(const FRotator& A, const FRotator& B);

// Piece.Relative * Host, the same to the bit, for the many hosts of a pass. The product turns both
// rotations into quaternions and the result back into a rotation each time; a city's hosts share a
// few rotations and its companions are a few pieces, so here each piece's quaternion is made once,
// the host's once for a run of hosts turned alike, and a piece's resulting rotation is kept for the
// host rotation it was made with. Pieces are told apart by their address: the rules they belong to
// must outlive the composer.
class FCompanionComposer
{
public:
	// The piece's number here, the same for every call with the same piece.
	int32 FindPiece(const FCompanionPiece& Piece);
	FTransform Compose(int32 PieceNumber, const FTransform& Host);
	FTransform Compose(const FCompanionPiece& Piece, const FTransform& Host) { return Compose(FindPiece(Piece), Host); }

private:
	struct FPieceFrame
	{
		const FCompanionPiece* Piece = nullptr;
		FQuat Rotation;
		bool bMirrored = false;
		// The rotation of the product for the host rotation HostRotation.
		FRotator HostRotation;
		FRotator Product;
		bool bProduct = false;
	};
	TArray<FPieceFrame> Pieces;
	TMap<const FCompanionPiece*, int32> NumberOfPiece;
	FRotator HostRotation;
	FQuat HostQuat;
	bool bHostQuat = false;
};

// Overrides "disabled", in lower case.
TSet<FString> ReadDisabledRuleIds(const TSharedPtr<FJsonObject>& Placement);
// Host and Mesh are object paths or short names.
bool IsRuleDisabled(const TSet<FString>& DisabledIds, const FString& Host, const FString& Mesh);

// The facade piece's outward side in its own frame: set by hand, else learned, else from its bounds
// (the thin horizontal axis, on the side the pivot sits); "+X" for a mesh that does not load.
FString GetFacadeFront(const FKit& Kit, const FString& MeshPath);
// Learned "tiers", or null.
TSharedPtr<FJsonObject> GetLearnedTiers(const FKit& Kit);
// Mesh short name -> how often it is used on that storey, rounded halves up.
TMap<FString, int32> ReadStoreyTiers(const FKit& Kit, const FString& Tier);

EPieceGroup ClassifyPieceGroup(const FKitMesh* Piece);
// A piece that can be placed with a host.
bool IsCompanionCandidate(const FKitMesh* Piece);
// Left out of the kit by the user's hand (not by a learned role).
bool IsExcludedByHand(const FKitMesh* Piece);

// The asset name of an object path: "SM_Door" for "/Game/Kit/SM_Door.SM_Door".
FString GetMeshNameFromPath(const FString& ObjectPath);
// The last segment of a path without what follows its last ".": "SM_Lamp" for "/Game/Kit/SM_Lamp.SM_Lamp".
FString GetMeshBaseName(const FString& Path);
// Three numbers, each rounded to 0.1.
TArray<TSharedPtr<FJsonValue>> MakeNumberTriple(double A, double B, double C);
// An array of exactly three numbers into V; false (V untouched) otherwise.
bool ReadNumberTriple(const TSharedPtr<FJsonObject>& Object, const FString& Key, FVector& V);
TArray<TSharedPtr<FJsonValue>> MakeStringValueArray(const TArray<FString>& Strings);
// The strings of an array field, in order; other elements are skipped.
TArray<FString> ReadStringArrayField(const TSharedPtr<FJsonObject>& Object, const FString& Key);
// The stackable building a piece is a part of (its family, for building_part pieces); empty for
// other pieces.
FString GetBuildingName(const FKitMesh& Piece);
