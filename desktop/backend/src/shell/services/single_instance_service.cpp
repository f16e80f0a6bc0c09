#include <unistd.h>

#include <cstdio>

#include "os/known_folders.h"
#include "shell/services/named_service.h"
#include "shell/services/services.h"
#include "shell/services/single_instance.h"

namespace corvantis::shell {
namespace {

class SingleInstance : public NamedService {
 public:
  explicit SingleInstance(SecondInstanceCallback cb)
      : NamedService("single-instance"), callback_(std::move(cb)) {}

  void setup(AppHandle& app) override {
    std::filesystem::path dir = os::xdg_runtime_dir();
    // The socket carries sign-in links: it lives only in a folder no other user can write to.
    if (auto folder = os::check_private_folder(dir); !folder) {
      std::fprintf(stderr, "single instance is off: %s\n", folder.error().text.c_str());
      return;
    }
    InstancePaths paths = instance_paths(dir, app.identity().identifier);
    std::string error;
    server_ = InstanceServer::claim(paths, error);
    if (server_) {
      server_->serve([this, &app](HandOver h) {
        if (callback_) callback_(app, std::move(h.args), std::move(h.cwd));
      });
      return;
    }
    if (!error.empty()) {
      std::fprintf(stderr, "single instance is off: %s\n", error.c_str());
      return;
    }
    // Another instance runs: it gets this launch, and this process ends before it opens any window.
    Result<void> handed = hand_over(paths, own_launch());
    if (!handed)
      std::fprintf(stderr, "could not hand this launch to the running instance: %s\n",
                   handed.error().text.c_str());
    std::fflush(nullptr);
    _exit(handed ? 0 : 1);
  }

 private:
  SecondInstanceCallback callback_;
  std::unique_ptr<InstanceServer> server_;
};

}  // namespace

std::unique_ptr<Service> single_instance_service(SecondInstanceCallback cb) {
  return std::make_unique<SingleInstance>(std::move(cb));
}

}  // namespace corvantis::shell
