#include "Async/Async.h"
#include "Containers/Ticker.h"
#include "CoreGlobals.h"
#include "Delegates/Delegate.h"
#include "Misc/CoreDelegates.h"
#include "StandIn/GameThread.h"
#include "Misc/ScopeLock.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
struct FGameThreadQueue
{
	std::mutex Mutex;
	std::condition_variable Wake;
	std::deque<TUniqueFunction<void()>> Tasks;
	bool bWakeRequested = false;
	std::thread::id GameThread = std::this_thread::get_id();
};

FGameThreadQueue& Queue()
{
	static FGameThreadQueue* Q = new FGameThreadQueue();
	return *Q;
}

// The library loads on the main thread, which is the game thread until the loop says otherwise.
const bool GInitGameThread = (Queue(), true);

std::atomic<uint64> GNextHandle{1};
} // namespace

FDelegateHandle::FDelegateHandle(EGenerateNewHandleType) : ID(GNextHandle.fetch_add(1))
{
}

bool IsInGameThread()
{
	std::lock_guard<std::mutex> Guard(Queue().Mutex);
	return std::this_thread::get_id() == Queue().GameThread;
}

void UE::StandIn::SetGameThreadToCurrent()
{
	std::lock_guard<std::mutex> Guard(Queue().Mutex);
	Queue().GameThread = std::this_thread::get_id();
}

int32 UE::StandIn::PumpGameThreadTasks()
{
	std::deque<TUniqueFunction<void()>> Batch;
	{
		std::lock_guard<std::mutex> Guard(Queue().Mutex);
		Batch.swap(Queue().Tasks);
	}
	for (auto& Task : Batch)
		Task();
	return (int32)Batch.size();
}

void UE::StandIn::WaitForGameThreadWork(double Seconds)
{
	std::unique_lock<std::mutex> Guard(Queue().Mutex);
	Queue().Wake.wait_for(Guard, std::chrono::duration<double>(Seconds), [] { return !Queue().Tasks.empty() || Queue().bWakeRequested; });
	Queue().bWakeRequested = false;
}

void UE::StandIn::WakeGameThread()
{
	{
		std::lock_guard<std::mutex> Guard(Queue().Mutex);
		Queue().bWakeRequested = true;
	}
	Queue().Wake.notify_all();
}

void AsyncTask(ENamedThreads::Type Thread, TUniqueFunction<void()> Function)
{
	if (Thread == ENamedThreads::GameThread)
	{
		{
			std::lock_guard<std::mutex> Guard(Queue().Mutex);
			Queue().Tasks.push_back(MoveTemp(Function));
		}
		Queue().Wake.notify_all();
		return;
	}
	std::thread(MoveTemp(Function)).detach();
}

FSimpleMulticastDelegate& FCoreDelegates::GetOnPostEngineInit()
{
	static FSimpleMulticastDelegate D;
	return D;
}

FSimpleMulticastDelegate& FCoreDelegates::GetOnEnginePreExit()
{
	static FSimpleMulticastDelegate D;
	return D;
}

FTSTicker& FTSTicker::GetCoreTicker()
{
	static FTSTicker Ticker;
	return Ticker;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const FTickerDelegate& Delegate, float Delay)
{
	auto Element = std::make_shared<FElement>();
	Element->Delegate = Delegate;
	Element->Delay = Delay;
	FScopeLock Guard(&Lock);
	Elements.push_back(Element);
	return Element;
}

FTSTicker::FDelegateHandle FTSTicker::AddTicker(const TCHAR* Name, float Delay, TFunction<bool(float)> Function)
{
	return AddTicker(FTickerDelegate::CreateLambda(MoveTemp(Function)), Delay);
}

void FTSTicker::RemoveTicker(FDelegateHandle Handle)
{
	if (auto Element = Handle.lock())
	{
		FTSTicker& Ticker = GetCoreTicker();
		FScopeLock Guard(&Ticker.Lock);
		Element->bRemoved = true;
		std::erase(Ticker.Elements, Element);
	}
}

void FTSTicker::Tick(float DeltaTime)
{
	std::vector<std::shared_ptr<FElement>> Due;
	{
		FScopeLock Guard(&Lock);
		for (auto& E : Elements)
		{
			E->Elapsed += DeltaTime;
			if (E->Elapsed >= E->Delay)
				Due.push_back(E);
		}
	}
	for (auto& E : Due)
	{
		if (E->bRemoved)
			continue;
		const float Elapsed = (float)E->Elapsed;
		E->Elapsed = 0;
		if (!E->Delegate.Execute(Elapsed))
		{
			FScopeLock Guard(&Lock);
			E->bRemoved = true;
			std::erase(Elements, E);
		}
	}
}

int32 FTSTicker::StandInNumTickers() const
{
	FScopeLock Guard(&Lock);
	return (int32)Elements.size();
}
