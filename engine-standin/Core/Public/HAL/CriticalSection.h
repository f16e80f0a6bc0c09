#pragma once

#include "CoreTypes.h"
#include <mutex>

class FCriticalSection
{
public:
	FCriticalSection() = default;
	FCriticalSection(const FCriticalSection&) = delete;
	void Lock() { Mutex.lock(); }
	void Unlock() { Mutex.unlock(); }
	bool TryLock() { return Mutex.try_lock(); }

private:
	std::recursive_mutex Mutex;
};
