#include "shell/builder.h"

namespace corvantis::shell {

Builder& Builder::service(std::unique_ptr<Service> service) {
  log_.push_back("service:" + std::string(service->name()));
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::secret_calls(SecretCalls secret_calls) {
  secret_calls_ = std::move(secret_calls);
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  log_.push_back("invoke-handler");
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(std::function<void(AppHandle&)> hook) {
  log_.push_back("setup-hook");
  setup_ = std::move(hook);
  return *this;
}

Builder::Parts Builder::take() {
  Parts parts{
      std::move(services_), std::move(handler_), std::move(secret_calls_), state_, std::move(setup_), log_};
  state_ = std::make_shared<StateRegistry>();
  return parts;
}

}  // namespace corvantis::shell
