// "shell:dialog.open": the native open dialog, modal over the calling window. Under the test hooks the
// queued answers stand in for the user and nothing is shown.
#include "shell/gtk/gtk_window.h"
#include "shell/services/named_service.h"
#include "shell/services/open_dialog.h"
#include "shell/services/services.h"
#include "shell/test_hooks.h"

namespace corvantis::shell {
namespace {

void answer_from_hooks(const Json& answer, Responder& reply) {
  if (answer.is_object() && answer.contains("error"))
    return reply.reject(answer["error"].is_string() ? answer["error"].get<std::string>()
                                                    : answer["error"].dump());
  reply.resolve(answer);
}

class Dialog : public NamedService {
 public:
  Dialog() : NamedService("dialog") {}
  bool handle_async(AppHandle& app, const Invocation& inv, const std::shared_ptr<Responder>& reply) override {
    if (inv.command != "shell:dialog.open" && inv.command != "shell:dialog.save") return false;
    const std::string operation = inv.command.substr(sizeof("shell:") - 1);
    if (auto hooks = active_test_hooks()) {
      answer_from_hooks(hooks->answer(operation, inv.args, inv.window_label), *reply);
      return true;
    }
    if (operation == "dialog.save")
      return reply->reject("shell:dialog.save is not available in this build"), true;
    auto options = read_open_dialog_options(inv.args);
    if (!options) return reply->reject(options.error().text), true;
    const std::string label = inv.window_label;
    app.post([&app, label, options = *options, reply] {
      auto* window = dynamic_cast<gtk::GtkWindowImpl*>(app.get_window(label));
      GtkFileChooserNative* chooser = make_open_chooser(options, window ? window->gtk_window() : nullptr);
      run_open_chooser(chooser, options.multiple, [reply](Json answer) { reply->resolve(answer); });
    });
    return true;
  }
};

}  // namespace

std::unique_ptr<Service> dialog_service() { return std::make_unique<Dialog>(); }

}  // namespace corvantis::shell
