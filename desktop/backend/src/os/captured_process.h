#pragma once
// A child whose standard output and standard error are read on two threads while it runs, so that
// output never holds it back, and whose collection ends even when something it left behind keeps the
// pipes open.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "os/pipe_reader.h"
#include "os/process.h"

namespace corvantis::os {

struct CapturedProcess {
  pid_t pid = -1;
  std::unique_ptr<PipeReader> out_reader;
  std::unique_ptr<PipeReader> err_reader;
  std::string error;  // the system's error text when nothing was started
};

// options.capture_output is forced on. On any failure nothing is left running.
CapturedProcess start_captured(const std::vector<std::string>& argv, SpawnOptions options,
                               PipeReader::Sink out, PipeReader::Sink err);

// How long output may still arrive once the child itself has ended or been killed; after that the rest
// of its process group is killed, and after a further short wait the readers are stopped.
inline constexpr std::chrono::milliseconds kDrainGrace{500};
inline constexpr std::chrono::milliseconds kDrainAfterKill{200};

// Waits for the child to end, asking every `step` whether to give up: its exit status once it has ended,
// nothing when given up on (it still runs, and its caller ends it), an error when its state cannot be
// read (then nothing of its group is left, and its output is collected).
Result<std::optional<std::int32_t>> wait_captured(CapturedProcess& child, std::chrono::milliseconds step,
                                                  const std::function<bool()>& give_up);

// Waits for both streams to end within the bounds above; afterwards both readers are gone. Call it
// only once the child has ended (reaped) or been killed.
void collect_output(CapturedProcess& child);

}  // namespace corvantis::os
