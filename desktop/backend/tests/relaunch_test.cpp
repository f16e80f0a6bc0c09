#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "os/process.h"

using namespace corvantis;

namespace {

// What a relaunched copy writes to `out`: "W" as it starts to wait, then "D" once it may go on ("L" if the
// name of its starter is still in its environment, to pass on to its own children). Its parent writes "E"
// just before it ends, once it has read the copy's "W" from `ready`.
void relaunch_once(int out, std::chrono::milliseconds bound) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    setenv(os::kRelaunchedFromVariable, os::relaunch_marker().c_str(), 1);
    pid_t copy = fork();
    if (copy == 0) {
      close(ready[0]);
      (void)!write(ready[1], "W", 1);
      (void)!write(out, "W", 1);
      os::wait_for_relauncher(bound);
      const char* left = std::getenv(os::kRelaunchedFromVariable);
      (void)!write(out, left ? "L" : "D", 1);
      _exit(0);
    }
    close(ready[1]);
    char c = 0;
    (void)!read(ready[0], &c, 1);
    // Long enough that a copy which did not wait writes before this does, on any machine but a stalled one.
    usleep(200 * 1000);
    (void)!write(out, "E", 1);
    _exit(0);
  }
  close(ready[0]);
  close(ready[1]);
  int status = 0;
  waitpid(parent, &status, 0);
}

std::string read_all(int fd) {
  std::string text;
  char c;
  while (read(fd, &c, 1) == 1) text += c;
  return text;
}

TEST(Relaunch, TheCopyStartsOnceItsStarterHasEnded) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  relaunch_once(out[1], std::chrono::seconds(60));
  close(out[1]);
  // Nothing holds the copy back but its wait; the read ends when the copy has written its last and ended.
  EXPECT_EQ(read_all(out[0]), "WED") << "the copy went on before the process that started it had ended";
  close(out[0]);
}

}  // namespace
