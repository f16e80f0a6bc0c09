#pragma once

#include "IAssetTools.h"
