// A later launch for the single-instance tests: hands its own launch to the instance that its first
// argument names, as the program does, and ends with 0 when the instance took it.
#include <cstdio>

#include "shell/win32/single_instance.h"

int main() {
  corvantis::shell::HandOver launch = corvantis::shell::own_launch();
  if (launch.args.size() < 2) return 64;
  auto handed = corvantis::shell::win32::hand_over(launch.args[1], launch);
  if (!handed) {
    std::fprintf(stderr, "%s\n", handed.error().text.c_str());
    return 1;
  }
  return 0;
}
