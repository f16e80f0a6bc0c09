#pragma once
#include "UObject/Object.h"

#include <cstddef>
#include <type_traits>

// The engine's pointer type of object members. One of them reads as the raw pointer, but a container
// of them is a container of its own type: nothing turns a TArray<TObjectPtr<T>> into a TArray<T*>.
template <typename T>
class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	TObjectPtr(T* InObject) : Object(InObject) {}
	template <typename U, std::enable_if_t<std::is_convertible_v<U*, T*>, int> = 0>
	TObjectPtr(const TObjectPtr<U>& Other) : Object(Other.Get())
	{
	}

	T* Get() const { return Object; }
	operator T*() const { return Object; }
	T* operator->() const { return Object; }
	T& operator*() const { return *Object; }

	friend uint32 GetTypeHash(const TObjectPtr& Pointer) { return GetTypeHash(Pointer.Object); }

private:
	T* Object = nullptr;
};
