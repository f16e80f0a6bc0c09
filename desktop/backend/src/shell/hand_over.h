#pragma once
// What a later launch of the program gives the running instance before it ends.
#include <string>
#include <vector>

namespace corvantis::shell {

struct HandOver {
  std::vector<std::string> args;  // the program's own path first
  std::string cwd;
};

// This process's own argument list and working folder.
HandOver own_launch();

}  // namespace corvantis::shell
