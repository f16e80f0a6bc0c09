// The Windows test programs' entry. Many tests leave worker threads behind (pipe readers, job and
// process watchers) blocked in the system. A normal exit stops those threads wherever they are and then
// runs every library's detach code, which waits for any lock a stopped thread held; on a loaded machine
// that wait was seen to outlast the test's time limit after every test had passed. Once the results are
// printed nothing else matters: the program ends at once with them (the system still closes every
// handle, so kill-on-close jobs end their children as before).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(stdout);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(result));
  return result;
}
