#include "account/session.h"

namespace corvantis::account {

Outcome read_auth_session(shell::AppHandle&) { return unavailable("read_auth_session"); }
Outcome write_auth_session(shell::AppHandle&, const std::map<std::string, std::string>&) {
  return unavailable("write_auth_session");
}
Outcome clear_auth_session(shell::AppHandle&) { return unavailable("clear_auth_session"); }
Outcome save_local_report(shell::AppHandle&, const std::string&, const std::string&) {
  return unavailable("save_local_report");
}

}  // namespace corvantis::account
