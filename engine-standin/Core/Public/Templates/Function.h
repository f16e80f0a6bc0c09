#pragma once

#include "CoreTypes.h"
#include <functional>

template <typename Signature>
using TFunction = std::function<Signature>;
template <typename Signature>
using TUniqueFunction = std::function<Signature>;
template <typename Signature>
using TFunctionRef = std::function<Signature>;
