#pragma once

#include "Tools/Kit/CorvantisKit.h"

// Where one street prop of a kit stands along a street: its kind, at the curb or the building line,
// at corners or along the run, how far apart its copies stand, and its yaw.
struct FStreetRule
{
	FString Kind;
	FString Zone;
	double SpacingCm = 0.0;
	bool bAtCorner = false;
	double Yaw = 0.0;
	// Its id "street:<name>" is switched off; readers skip it.
	bool bDisabled = false;
};

struct FStreetRuleEntry
{
	const FKitMesh* Piece = nullptr;
	FStreetRule Rule;
};

// One rule per prop:street piece, in kit order: the defaults of its kind, corrected by the hand-set
// rule under its name, building or object path (the last present wins). Pointers into the kit.
TArray<FStreetRuleEntry> ReadStreetRules(const FKit& Kit);
// The defaults for the piece's kind, from the words of its name (English and Spanish).
FStreetRule ClassifyStreetItem(const FKitMesh& Piece);
