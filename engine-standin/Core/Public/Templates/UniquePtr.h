#pragma once

#include "CoreTypes.h"
#include <memory>

template <typename T>
class TUniquePtr
{
public:
	TUniquePtr() = default;
	TUniquePtr(std::nullptr_t) {}
	explicit TUniquePtr(T* In) : Ptr(In) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TUniquePtr(TUniquePtr<U>&& Other) : Ptr(Other.Release())
	{
	}
	TUniquePtr(TUniquePtr&&) = default;
	TUniquePtr& operator=(TUniquePtr&&) = default;
	TUniquePtr& operator=(std::nullptr_t)
	{
		Ptr.reset();
		return *this;
	}
	TUniquePtr(const TUniquePtr&) = delete;
	TUniquePtr& operator=(const TUniquePtr&) = delete;

	bool IsValid() const { return Ptr != nullptr; }
	explicit operator bool() const { return IsValid(); }
	T* Get() const { return Ptr.get(); }
	T* operator->() const
	{
		check(Ptr);
		return Ptr.get();
	}
	T& operator*() const
	{
		check(Ptr);
		return *Ptr;
	}
	T* Release() { return Ptr.release(); }
	void Reset(T* In = nullptr) { Ptr.reset(In); }
	bool operator==(std::nullptr_t) const { return !Ptr; }
	bool operator!=(std::nullptr_t) const { return Ptr != nullptr; }

private:
	std::unique_ptr<T> Ptr;
};

template <typename T, typename... Args>
TUniquePtr<T> MakeUnique(Args&&... InArgs)
{
	return TUniquePtr<T>(new T(Forward<Args>(InArgs)...));
}
