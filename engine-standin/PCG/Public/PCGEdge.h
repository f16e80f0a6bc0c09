#pragma once

#include "PCGPin.h"
