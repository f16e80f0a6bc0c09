#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Templates/TypeHash.h"
#include <unordered_map>
#include <vector>

template <typename K, typename V>
struct TPair
{
	K Key;
	V Value;
	bool operator==(const TPair& Other) const { return Key == Other.Key && Value == Other.Value; }
};

template <typename K, typename V>
using TTuple = TPair<K, V>;

// Keys use the key type's own GetTypeHash and ==, so FString keys ignore case as in the engine.
// Pairs iterate in insertion order.
template <typename K, typename V>
class TMap
{
public:
	using PairType = TPair<K, V>;

	TMap() = default;
	TMap(std::initializer_list<PairType> Init)
	{
		for (const PairType& P : Init)
			Add(P.Key, P.Value);
	}

	int32 Num() const { return (int32)Pairs.size(); }
	bool IsEmpty() const { return Pairs.empty(); }

	V& Add(const K& Key, const V& Value)
	{
		if (PairType* Existing = FindPair(Key))
		{
			Existing->Key = Key;
			Existing->Value = Value;
			return Existing->Value;
		}
		Index.emplace(Key, Pairs.size());
		Pairs.push_back(PairType{Key, Value});
		return Pairs.back().Value;
	}
	V& Add(const K& Key, V&& Value)
	{
		if (PairType* Existing = FindPair(Key))
		{
			Existing->Key = Key;
			Existing->Value = MoveTemp(Value);
			return Existing->Value;
		}
		Index.emplace(Key, Pairs.size());
		Pairs.push_back(PairType{Key, MoveTemp(Value)});
		return Pairs.back().Value;
	}
	V& Add(const K& Key) { return Add(Key, V()); }
	V& Emplace(const K& Key, V Value) { return Add(Key, MoveTemp(Value)); }
	V& FindOrAdd(const K& Key)
	{
		if (V* Existing = Find(Key))
			return *Existing;
		return Add(Key, V());
	}
	V* Find(const K& Key)
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	const V* Find(const K& Key) const
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Value;
	}
	const K* FindKey(const K& Key) const
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second].Key;
	}
	V FindRef(const K& Key) const
	{
		const V* Found = Find(Key);
		return Found ? *Found : V();
	}
	V& FindChecked(const K& Key)
	{
		V* Found = Find(Key);
		check(Found);
		return *Found;
	}
	const V& FindChecked(const K& Key) const
	{
		const V* Found = Find(Key);
		check(Found);
		return *Found;
	}
	bool Contains(const K& Key) const { return Index.find(Key) != Index.end(); }
	V& operator[](const K& Key) { return FindChecked(Key); }
	const V& operator[](const K& Key) const { return FindChecked(Key); }

	int32 Remove(const K& Key)
	{
		auto It = Index.find(Key);
		if (It == Index.end())
			return 0;
		Pairs.erase(Pairs.begin() + (std::ptrdiff_t)It->second);
		Reindex();
		return 1;
	}
	void Empty()
	{
		Pairs.clear();
		Index.clear();
	}
	void Reset() { Empty(); }

	TArray<K> GenerateKeyArray() const
	{
		TArray<K> Keys;
		for (const PairType& P : Pairs)
			Keys.Add(P.Key);
		return Keys;
	}
	int32 GetKeys(TArray<K>& OutKeys) const
	{
		OutKeys = GenerateKeyArray();
		return OutKeys.Num();
	}
	TArray<V> GenerateValueArray() const
	{
		TArray<V> Values;
		for (const PairType& P : Pairs)
			Values.Add(P.Value);
		return Values;
	}

	auto begin() { return Pairs.begin(); }
	auto end() { return Pairs.end(); }
	auto begin() const { return Pairs.begin(); }
	auto end() const { return Pairs.end(); }

private:
	// Adding an existing key replaces the pair in place: the new spelling of the key wins, the position stays.
	PairType* FindPair(const K& Key)
	{
		auto It = Index.find(Key);
		return It == Index.end() ? nullptr : &Pairs[It->second];
	}
	void Reindex()
	{
		Index.clear();
		for (size_t I = 0; I < Pairs.size(); ++I)
			Index.emplace(Pairs[I].Key, I);
	}

	std::vector<PairType> Pairs;
	std::unordered_map<K, size_t, FStandInKeyHash, FStandInKeyEq> Index;
};
