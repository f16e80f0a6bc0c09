#include "shell/services/named_service.h"
#include "shell/services/services.h"

namespace corvantis::shell {
namespace {

class Process : public NamedService {
 public:
  Process() : NamedService("process") {}
  bool handle(AppHandle& app, const Invocation& inv, Responder& reply) override {
    if (inv.command == "shell:process.exit") {
      int code =
          inv.args.contains("code") && inv.args["code"].is_number_integer() ? inv.args["code"].get<int>() : 0;
      reply.resolve(nullptr);
      app.exit(code);
      return true;
    }
    if (inv.command == "shell:process.restart") {
      reply.resolve(nullptr);
      app.request_restart();
      app.exit(0);
      return true;
    }
    return false;
  }
};

}  // namespace

std::unique_ptr<Service> process_service() { return std::make_unique<Process>(); }

}  // namespace corvantis::shell
