#pragma once
#include <string_view>

#include "shell/shell.h"

namespace corvantis::shell {

class NamedService : public Service {
 public:
  explicit NamedService(const char* name) : name_(name) {}
  std::string_view name() const override { return name_; }

 private:
  const char* name_;
};

}  // namespace corvantis::shell
