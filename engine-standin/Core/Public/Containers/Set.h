#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/TypeHash.h"
#include <unordered_map>
#include <vector>

// Elements use their own GetTypeHash and ==; iteration follows insertion order.
template <typename T>
class TSet
{
public:
	TSet() = default;
	TSet(std::initializer_list<T> Init)
	{
		for (const T& Item : Init)
			Add(Item);
	}

	int32 Num() const { return (int32)Items.size(); }
	bool IsEmpty() const { return Items.empty(); }
	void Add(const T& Item, bool* bIsAlreadyInSet = nullptr)
	{
		const bool bHad = Contains(Item);
		if (bIsAlreadyInSet)
			*bIsAlreadyInSet = bHad;
		if (bHad)
			return;
		Index.emplace(Item, Items.size());
		Items.push_back(Item);
	}
	bool Contains(const T& Item) const { return Index.find(Item) != Index.end(); }
	const T* Find(const T& Item) const
	{
		auto It = Index.find(Item);
		return It == Index.end() ? nullptr : &Items[It->second];
	}
	int32 Remove(const T& Item)
	{
		auto It = Index.find(Item);
		if (It == Index.end())
			return 0;
		Items.erase(Items.begin() + (std::ptrdiff_t)It->second);
		Index.clear();
		for (size_t I = 0; I < Items.size(); ++I)
			Index.emplace(Items[I], I);
		return 1;
	}
	void Empty()
	{
		Items.clear();
		Index.clear();
	}
	TArray<T> Array() const
	{
		TArray<T> Out;
		for (const T& Item : Items)
			Out.Add(Item);
		return Out;
	}

	auto begin() const { return Items.begin(); }
	auto end() const { return Items.end(); }

private:
	std::vector<T> Items;
	std::unordered_map<T, size_t, FStandInKeyHash, FStandInKeyEq> Index;
};
