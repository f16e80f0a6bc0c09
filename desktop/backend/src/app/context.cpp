#include "app/context.h"

#include "config/app_config.h"
#include "config/asset_service.h"
#include "config/csp.h"
#include "config/grants.h"
#include "config/embedded_assets.h"

namespace corvantis::app {

shell::AssetAnswer serve_embedded(std::string_view path_and_query, std::string_view origin) {
  AssetResponse r = serve_asset(embedded_assets(), path_and_query, origin);
  return shell::AssetAnswer{r.status, std::move(r.headers), std::move(r.body)};
}

shell::Context build_context() {
  shell::Context context;
  context.identity = config::identity();
  context.windows = {config::main_window_config()};
  context.default_icon_rgba = config::default_icon_rgba();
  context.default_icon_size = config::kDefaultIconSize;
  context.assets = serve_embedded;
  context.access = config::check_access;
  context.frame_sources = preview_frame_sources();
  return context;
}

}  // namespace corvantis::app
