#pragma once

#include "Tools/Kit/CorvantisKit.h"

// Writes the kit's profile file; true when it was written.
bool SaveKitProfile(const FKit& Kit);
