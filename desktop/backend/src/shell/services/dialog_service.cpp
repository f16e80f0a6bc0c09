// "shell:dialog.open" and "shell:dialog.save": the native file dialogs, modal over the calling window. Under
// the test hooks the queued answers stand in for the user and nothing is shown.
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
    if (operation == "dialog.save") {
      auto options = read_save_dialog_options(inv.args);
      if (!options) return reply->reject(options.error().text), true;
      show(app, inv.window_label, reply, false,
           [options = *options](GtkWindow* parent) { return make_save_chooser(options, parent); });
      return true;
    }
    auto options = read_open_dialog_options(inv.args);
    if (!options) return reply->reject(options.error().text), true;
    show(app, inv.window_label, reply, options->multiple,
         [options = *options](GtkWindow* parent) { return make_open_chooser(options, parent); });
    return true;
  }

 private:
  // The chooser is made and shown on the main thread, over the calling window when it is still there.
  template <typename Make>
  static void show(AppHandle& app, const std::string& label, const std::shared_ptr<Responder>& reply,
                   bool multiple, Make make) {
    app.post([&app, label, reply, multiple, make = std::move(make)] {
      auto* window = dynamic_cast<gtk::GtkWindowImpl*>(app.get_window(label));
      GtkFileChooserNative* chooser = make(window ? window->gtk_window() : nullptr);
      run_open_chooser(chooser, multiple, [reply](Json answer) { reply->resolve(answer); });
    });
  }
};

}  // namespace

std::unique_ptr<Service> dialog_service() { return std::make_unique<Dialog>(); }

}  // namespace corvantis::shell
