#include "integrations/mcp_client.h"

namespace corvantis::integrations {

Outcome get_mcp_host_port(shell::AppHandle&) { return Outcome::unavailable("get_mcp_host_port"); }
Outcome mcp_host_request(shell::AppHandle&, const std::string&, const std::optional<std::string>&) {
  return Outcome::unavailable("mcp_host_request");
}

}  // namespace corvantis::integrations
