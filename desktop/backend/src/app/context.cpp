#include "app/context.h"

#include <cstdlib>
#include <optional>

#include "config/app_config.h"
#include "config/asset_service.h"
#include "config/csp.h"
#include "config/grants.h"
#include "config/embedded_assets.h"

namespace corvantis::app {

namespace {

// A test session's loopback preview host, named at run time: a built program never allows one. Only read
// while a WebDriver session drives the program, and whoever starts one already controls every page.
std::optional<std::string> automation_frame_origin() {
  const char* value = std::getenv("CORVANTIS_TEST_FRAME_ORIGIN");
  return test_frame_origin(std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr, value ? value : "");
}

}  // namespace

shell::Context build_context() {
  shell::Context context;
  context.identity = config::identity();
  context.windows = {config::main_window_config()};
  context.default_icon_rgba = config::default_icon_rgba();
  context.default_icon_size = config::kDefaultIconSize;
  context.access = config::check_access;
  context.frame_sources = preview_frame_sources();
  std::string test_origin = automation_frame_origin().value_or("");
  if (!test_origin.empty()) context.frame_sources.push_back(test_origin);
  context.assets = [test_origin](std::string_view path_and_query, std::string_view origin) {
    AssetResponse r = serve_asset(embedded_assets(), path_and_query, origin, test_origin);
    return shell::AssetAnswer{r.status, std::move(r.headers), std::move(r.body)};
  };
  return context;
}

}  // namespace corvantis::app
