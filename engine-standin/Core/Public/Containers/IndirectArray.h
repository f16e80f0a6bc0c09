#pragma once

#include "CoreTypes.h"

#include <memory>
#include <vector>

// An array of owned elements held by pointer, so that an element keeps its address while the array
// grows; iterating it yields the elements themselves.
template <typename T>
class TIndirectArray
{
public:
	int32 Num() const { return (int32)Items.size(); }
	T& operator[](int32 Index) { return *Items[(size_t)Index]; }
	const T& operator[](int32 Index) const { return *Items[(size_t)Index]; }
	int32 Add(T* Item)
	{
		Items.emplace_back(Item);
		return Num() - 1;
	}
	void RemoveAt(int32 Index) { Items.erase(Items.begin() + Index); }
	void Empty() { Items.clear(); }

	template <typename Inner, typename Value>
	struct TIterator
	{
		Inner It;
		Value& operator*() const { return **It; }
		TIterator& operator++()
		{
			++It;
			return *this;
		}
		bool operator!=(const TIterator& Other) const { return It != Other.It; }
	};
	using FIterator = TIterator<typename std::vector<std::unique_ptr<T>>::iterator, T>;
	using FConstIterator = TIterator<typename std::vector<std::unique_ptr<T>>::const_iterator, const T>;
	FIterator begin() { return {Items.begin()}; }
	FIterator end() { return {Items.end()}; }
	FConstIterator begin() const { return {Items.begin()}; }
	FConstIterator end() const { return {Items.end()}; }

private:
	std::vector<std::unique_ptr<T>> Items;
};
