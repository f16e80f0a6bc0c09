// A later launch for the single-instance tests: hands its own launch to the instance that its first
// argument names, as the program does, and ends with 0 when the instance took it.
//   second_launch <identifier> ...            through the hand-over call itself
//   second_launch --service <identifier> ...  through the program's single-instance service, which ends
//                                             the process (3 here means it became the first instance)
#include <cstdio>

#include "../test_handle.h"
#include "shell/services/services.h"
#include "shell/win32/single_instance.h"

namespace {

class ProgramHandle : public corvantis::testing_support::StateOnlyHandle {
 public:
  explicit ProgramHandle(std::string identifier) { identity_.identifier = std::move(identifier); }
  const corvantis::shell::Identity& identity() const override { return identity_; }

 private:
  corvantis::shell::Identity identity_;
};

}  // namespace

int main() {
  corvantis::shell::HandOver launch = corvantis::shell::own_launch();
  if (launch.args.size() < 2) return 64;
  if (launch.args[1] == "--service" && launch.args.size() >= 3) {
    ProgramHandle app(launch.args[2]);
    auto service = corvantis::shell::single_instance_service(nullptr);
    service->setup(app);
    return 3;
  }
  auto handed = corvantis::shell::win32::hand_over(launch.args[1], launch);
  if (!handed) {
    std::fprintf(stderr, "%s\n", handed.error().text.c_str());
    return 1;
  }
  return 0;
}
