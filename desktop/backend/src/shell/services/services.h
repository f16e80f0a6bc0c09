#pragma once
// The shell services the program registers, in the order it registers them.

#include <functional>
#include <memory>

#include "config/deep_link_update.h"
#include "shell/services/updater.h"
#include "shell/shell.h"

namespace corvantis::shell {

using SecondInstanceCallback =
    std::function<void(AppHandle&, std::vector<std::string> args, std::string cwd)>;

std::unique_ptr<Service> single_instance_service(SecondInstanceCallback on_second_instance);
std::unique_ptr<Service> process_service();
std::unique_ptr<Service> updater_service();
// With its platform parts given (tests: a loopback server and a fake installer). An empty current version
// is taken from the application's identity when the service is set up.
std::unique_ptr<Service> updater_service(UpdaterOptions options);
std::unique_ptr<Service> opener_service(bool open_links);
std::unique_ptr<Service> dialog_service();
std::unique_ptr<Service> deep_link_service();
// Without a configuration the service accepts no link at all.
std::unique_ptr<Service> deep_link_service(std::optional<config::DeepLinkConfig> config);

// The script every page gets from the opener: links that ask for a new window go to the system's handler.
extern const char* const kOpenerLinkScript;

}  // namespace corvantis::shell
