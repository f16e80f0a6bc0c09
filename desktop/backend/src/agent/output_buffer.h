#pragma once
// The captured output of one stream of a shell child: the first 12,000 bytes, the latest 12,000 bytes
// after those, and the count of everything. Memory stays bounded whatever the command prints; the model
// sees how a long output starts and how it ends.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace corvantis::agent {

class OutputBuffer {
 public:
  static constexpr std::size_t kHeadBytes = 12000;
  static constexpr std::size_t kTailBytes = 12000;

  // Called by the stream's reader thread with each chunk read.
  void append(const char* data, std::size_t size);

  // Head and tail decoded separately as lossy UTF-8; between them, when bytes were dropped,
  // "\n… [N bytes omitted] …\n".
  std::string render();

  std::uint64_t total();

 private:
  std::mutex mutex_;
  std::string head_;
  std::vector<char> tail_;      // a ring once it is full
  std::size_t tail_start_ = 0;  // index of the oldest byte when the ring is full
  std::uint64_t total_ = 0;
};

}  // namespace corvantis::agent
