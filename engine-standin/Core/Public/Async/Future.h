#pragma once

#include "CoreTypes.h"
#include "Misc/Timespan.h"
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

template <typename T>
struct TPromiseState
{
	std::mutex Mutex;
	std::condition_variable Ready;
	std::optional<T> Value;
};

template <typename T>
class TFuture
{
public:
	TFuture() = default;
	explicit TFuture(std::shared_ptr<TPromiseState<T>> InState) : State(MoveTemp(InState)) {}
	bool IsValid() const { return State != nullptr; }
	bool IsReady() const
	{
		std::lock_guard<std::mutex> Guard(State->Mutex);
		return State->Value.has_value();
	}
	// Waits at most Duration; true when the value arrived in time.
	bool WaitFor(const FTimespan& Duration) const
	{
		std::unique_lock<std::mutex> Guard(State->Mutex);
		const auto Limit = std::chrono::microseconds(Duration.GetTicks() / 10);
		return State->Ready.wait_for(Guard, Limit, [this] { return State->Value.has_value(); });
	}
	void Wait() const
	{
		std::unique_lock<std::mutex> Guard(State->Mutex);
		State->Ready.wait(Guard, [this] { return State->Value.has_value(); });
	}
	const T& Get() const
	{
		Wait();
		return *State->Value;
	}

private:
	std::shared_ptr<TPromiseState<T>> State;
};

template <typename T>
class TPromise
{
public:
	TPromise() : State(std::make_shared<TPromiseState<T>>()) {}
	TFuture<T> GetFuture()
	{
		check(!bFutureRetrieved);
		bFutureRetrieved = true;
		return TFuture<T>(State);
	}
	void SetValue(const T& Value) { EmplaceValue(Value); }
	void SetValue(T&& Value) { EmplaceValue(MoveTemp(Value)); }
	template <typename... Args>
	void EmplaceValue(Args&&... InArgs)
	{
		{
			std::lock_guard<std::mutex> Guard(State->Mutex);
			check(!State->Value.has_value());
			State->Value.emplace(Forward<Args>(InArgs)...);
		}
		State->Ready.notify_all();
	}

private:
	std::shared_ptr<TPromiseState<T>> State;
	bool bFutureRetrieved = false;
};
