#pragma once

#include "Kit/CorvantisKitTypes.h"
