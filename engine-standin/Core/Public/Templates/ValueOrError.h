#pragma once

#include "Templates/UnrealTemplate.h"

#include <utility>
#include <variant>

template <typename T>
struct TValueOrError_ValueProxy
{
	T Value;
};
template <typename T>
struct TValueOrError_ErrorProxy
{
	T Error;
};

template <typename T>
TValueOrError_ValueProxy<std::decay_t<T>> MakeValue(T&& Value)
{
	return {std::forward<T>(Value)};
}
template <typename T>
TValueOrError_ErrorProxy<std::decay_t<T>> MakeError(T&& Error)
{
	return {std::forward<T>(Error)};
}

// A value, or the error that stands in its place.
template <typename ValueType, typename ErrorType>
class TValueOrError
{
public:
	template <typename T>
	TValueOrError(TValueOrError_ValueProxy<T>&& Proxy) : Storage(std::in_place_index<0>, std::move(Proxy.Value))
	{
	}
	template <typename T>
	TValueOrError(TValueOrError_ErrorProxy<T>&& Proxy) : Storage(std::in_place_index<1>, std::move(Proxy.Error))
	{
	}
	bool HasValue() const { return Storage.index() == 0; }
	bool HasError() const { return Storage.index() == 1; }
	const ValueType& GetValue() const { return std::get<0>(Storage); }
	const ErrorType& GetError() const { return std::get<1>(Storage); }

private:
	std::variant<ValueType, ErrorType> Storage;
};
