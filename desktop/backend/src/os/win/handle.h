#pragma once
// An open file or folder handle closed when it goes out of scope, so that no failure path leaks one, and
// the state of the file it holds.
#include <windows.h>

#include "os/regular_file.h"

namespace corvantis::os::win {

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Closes now; false when the close itself failed.
  bool reset(HANDLE h = INVALID_HANDLE_VALUE) {
    const bool closed = h_ == INVALID_HANDLE_VALUE || CloseHandle(h_);
    h_ = h;
    return closed;
  }

 private:
  HANDLE h_;
};

// Which file the handle holds, its size and its last write and change times; false when they cannot be
// read.
bool file_state(HANDLE file, FileState& state);

inline bool same_file_state(const FileState& a, const FileState& b) {
  return a.volume == b.volume && a.index == b.index && a.size == b.size && a.write_time == b.write_time &&
         a.change_time == b.change_time;
}

}  // namespace corvantis::os::win
