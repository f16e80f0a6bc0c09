#pragma once

#include "Delegates/Delegate.h"
#include "HAL/CriticalSection.h"
#include <memory>
#include <vector>

DECLARE_DELEGATE_RetVal_OneParam(bool, FTickerDelegate, float);

// The thread-safe core ticker: a delegate runs every Delay seconds until it returns false.
class CORE_API FTSTicker
{
public:
	struct FElement;
	using FDelegateHandle = std::weak_ptr<FElement>;

	static FTSTicker& GetCoreTicker();

	FDelegateHandle AddTicker(const FTickerDelegate& Delegate, float Delay = 0.0f);
	FDelegateHandle AddTicker(const TCHAR* Name, float Delay, TFunction<bool(float)> Function);
	static void RemoveTicker(FDelegateHandle Handle);
	void Tick(float DeltaTime);
	int32 StandInNumTickers() const;

	struct FElement
	{
		FTickerDelegate Delegate;
		double Delay = 0;
		double Elapsed = 0;
		bool bRemoved = false;
	};

private:
	mutable FCriticalSection Lock;
	std::vector<std::shared_ptr<FElement>> Elements;
};
