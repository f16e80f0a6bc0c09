#include "CollisionQueryParams.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
struct FStats
{
	std::mutex Mutex;
	std::map<std::u16string, int32> Counts;
};
FStats& Stats()
{
	static FStats Instance;
	return Instance;
}
std::u16string Key(const FName& Name)
{
	const FString Text = Name.ToString();
	return std::u16string(reinterpret_cast<const char16_t*>(*Text), (size_t)Text.Len());
}
} // namespace

TStatId UE::StandIn::RegisterSceneQueryStat(const TCHAR* Name)
{
	TStatId Id{FName(Name)};
	std::lock_guard<std::mutex> Guard(Stats().Mutex);
	Stats().Counts.emplace(Key(Id.Name), 0);
	return Id;
}

bool UE::StandIn::IsSceneQueryStatRegistered(const FName& Name)
{
	std::lock_guard<std::mutex> Guard(Stats().Mutex);
	return Stats().Counts.count(Key(Name)) > 0;
}

int32 UE::StandIn::GetSceneQueryCount(const FName& Name)
{
	std::lock_guard<std::mutex> Guard(Stats().Mutex);
	const auto Found = Stats().Counts.find(Key(Name));
	return Found == Stats().Counts.end() ? 0 : Found->second;
}

void UE::StandIn::CountSceneQuery(const TStatId& StatId)
{
	if (StatId.Name.IsNone())
		return;
	std::lock_guard<std::mutex> Guard(Stats().Mutex);
	const auto Found = Stats().Counts.find(Key(StatId.Name));
	if (Found != Stats().Counts.end())
		++Found->second;
}
