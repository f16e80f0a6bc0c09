#include "app/context.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "config/asset_service.h"
#include "config/csp.h"
#include "config/grants.h"
#include "config/embedded_assets.h"

// The card vendor's frames, a build setting (CORVANTIS_CARD_FRAME_HOSTS, ","-separated here).
#ifndef CORVANTIS_CARD_FRAME_HOSTS
#define CORVANTIS_CARD_FRAME_HOSTS ""
#endif

namespace corvantis::app {

namespace {

std::vector<std::string> card_frame_hosts() {
  std::vector<std::string> hosts;
  std::string_view all = CORVANTIS_CARD_FRAME_HOSTS;
  for (std::size_t start = 0; start <= all.size();) {
    std::size_t end = std::min(all.find(',', start), all.size());
    if (end > start) hosts.emplace_back(all.substr(start, end - start));
    start = end + 1;
  }
  return hosts;
}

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
  // The page's frame-src names the card vendor's frames; without them here too the frame would be refused
  // its page and stay empty.
  for (auto& origin : card_frame_sources(card_frame_hosts()))
    context.frame_sources.push_back(std::move(origin));
  std::string test_origin = automation_frame_origin().value_or("");
  if (!test_origin.empty()) context.frame_sources.push_back(test_origin);
  context.assets = [test_origin](std::string_view path_and_query, std::string_view origin) {
    AssetResponse r = serve_asset(embedded_assets(), path_and_query, origin, test_origin);
    return shell::AssetAnswer{r.status, std::move(r.headers), std::move(r.body)};
  };
  return context;
}

}  // namespace corvantis::app
