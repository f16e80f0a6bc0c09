#include "rich/commands.h"

#include "rich/write_bytes.h"

namespace corvantis::rich {
namespace {

struct WriteBytes {
  std::string path, contents_base64;
  static WriteBytes read(bridge::ArgReader& a) { return {a.text("path"), a.text("contentsBase64")}; }
  Outcome run(const bridge::Caller&) const { return write_bytes(path, contents_base64); }
};

}  // namespace

void add_commands(bridge::CommandTable& table) {
  table.add(bridge::window_command<WriteBytes>("write_bytes", "allow-local-exec"));
}

}  // namespace corvantis::rich
