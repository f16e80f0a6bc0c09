#pragma once
#include "Dom/JsonObject.h"
