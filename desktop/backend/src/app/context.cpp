#include "app/context.h"

#include "config/app_config.h"

namespace corvantis::app {

shell::Context build_context() {
  shell::Context context;
  context.identity = config::identity();
  context.windows = {config::main_window_config()};
  context.default_icon_rgba = config::default_icon_rgba();
  context.default_icon_size = config::kDefaultIconSize;
  return context;
}

}  // namespace corvantis::app
