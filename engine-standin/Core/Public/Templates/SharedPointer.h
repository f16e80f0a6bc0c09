#pragma once

#include "CoreTypes.h"
#include "Templates/TypeHash.h"
#include <memory>

template <typename T>
class TSharedRef;
template <typename T>
class TSharedPtr;
template <typename T>
class TWeakPtr;

template <typename T>
struct TRawPtrProxy
{
	T* Object;
};

template <typename T>
TRawPtrProxy<T> MakeShareable(T* Object)
{
	return TRawPtrProxy<T>{Object};
}

template <typename T>
class TSharedPtr
{
public:
	TSharedPtr() = default;
	TSharedPtr(std::nullptr_t) {}
	template <typename U>
	TSharedPtr(TRawPtrProxy<U> Proxy) : Ptr(Proxy.Object)
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedPtr<U>& Other) : Ptr(Other.Ptr)
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(TSharedPtr<U>&& Other) : Ptr(MoveTemp(Other.Ptr))
	{
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedPtr(const TSharedRef<U>& Other) : Ptr(Other.Ptr)
	{
	}
	explicit TSharedPtr(std::shared_ptr<T> In) : Ptr(MoveTemp(In)) {}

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
	void Reset() { Ptr.reset(); }
	TSharedRef<T> ToSharedRef() const;
	int32 GetSharedReferenceCount() const { return (int32)Ptr.use_count(); }

	template <typename U>
	bool operator==(const TSharedPtr<U>& Other) const
	{
		return Get() == Other.Get();
	}
	bool operator==(std::nullptr_t) const { return !IsValid(); }
	bool operator!=(std::nullptr_t) const { return IsValid(); }

	const std::shared_ptr<T>& StandInStd() const { return Ptr; }

private:
	template <typename>
	friend class TSharedPtr;
	template <typename>
	friend class TSharedRef;
	template <typename>
	friend class TWeakPtr;
	std::shared_ptr<T> Ptr;
};

// A shared reference is never null.
template <typename T>
class TSharedRef
{
public:
	template <typename U>
	TSharedRef(TRawPtrProxy<U> Proxy) : Ptr(Proxy.Object)
	{
		check(Ptr);
	}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TSharedRef(const TSharedRef<U>& Other) : Ptr(Other.Ptr)
	{
	}
	explicit TSharedRef(std::shared_ptr<T> In) : Ptr(MoveTemp(In)) { check(Ptr); }

	T* operator->() const { return Ptr.get(); }
	T& Get() const { return *Ptr; }
	T& operator*() const { return *Ptr; }
	TSharedPtr<T> ToSharedPtr() const { return TSharedPtr<T>(Ptr); }
	bool IsValid() const { return true; }

	template <typename U>
	bool operator==(const TSharedRef<U>& Other) const
	{
		return Ptr.get() == Other.Ptr.get();
	}

	const std::shared_ptr<T>& StandInStd() const { return Ptr; }

private:
	template <typename>
	friend class TSharedPtr;
	template <typename>
	friend class TSharedRef;
	template <typename>
	friend class TWeakPtr;
	std::shared_ptr<T> Ptr;
};

template <typename T>
TSharedRef<T> TSharedPtr<T>::ToSharedRef() const
{
	check(Ptr);
	return TSharedRef<T>(Ptr);
}

template <typename T>
class TWeakPtr
{
public:
	TWeakPtr() = default;
	template <typename U>
	TWeakPtr(const TSharedPtr<U>& Shared) : Ptr(Shared.Ptr)
	{
	}
	template <typename U>
	TWeakPtr(const TSharedRef<U>& Shared) : Ptr(Shared.Ptr)
	{
	}

	TSharedPtr<T> Pin() const { return TSharedPtr<T>(Ptr.lock()); }
	bool IsValid() const { return !Ptr.expired(); }
	void Reset() { Ptr.reset(); }

private:
	std::weak_ptr<T> Ptr;
};

template <typename T>
class TSharedFromThis : public std::enable_shared_from_this<T>
{
public:
	TSharedRef<T> AsShared() { return TSharedRef<T>(this->shared_from_this()); }
	TSharedRef<const T> AsShared() const { return TSharedRef<const T>(this->shared_from_this()); }
};

template <typename T, typename... Args>
TSharedRef<T> MakeShared(Args&&... InArgs)
{
	return TSharedRef<T>(std::make_shared<T>(Forward<Args>(InArgs)...));
}

template <typename To, typename From>
TSharedPtr<To> StaticCastSharedPtr(const TSharedPtr<From>& In)
{
	return TSharedPtr<To>(std::static_pointer_cast<To>(In.StandInStd()));
}

template <typename To, typename From>
TSharedRef<To> StaticCastSharedRef(const TSharedRef<From>& In)
{
	return TSharedRef<To>(std::static_pointer_cast<To>(In.StandInStd()));
}

template <typename T>
uint32 GetTypeHash(const TSharedPtr<T>& P)
{
	return GetTypeHash((const void*)P.Get());
}
