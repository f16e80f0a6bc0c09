#include "app/test_certificate.h"

namespace corvantis::app {

std::filesystem::path test_tls_certificate(bool automation, const char* value) {
#ifdef CORVANTIS_TEST_CERTIFICATE_BUILD
  if (automation && value && *value) return value;
#else
  (void)automation;
  (void)value;
#endif
  return {};
}

}  // namespace corvantis::app
