// Built twice: into the back-end tests with the build's own setting, and on its own as a build without
// the test hooks compiles the decision (CORVANTIS_EXPECT_TEST_CERTIFICATE tells which).
#include <gtest/gtest.h>

#include "app/test_certificate.h"

namespace corvantis::app {
namespace {

TEST(TestCertificate, ReadOnlyByTestBuildsInAutomatedSessions) {
  const std::filesystem::path none;
  const char* pem = "/tmp/standin-certificate.pem";
#if CORVANTIS_EXPECT_TEST_CERTIFICATE
  EXPECT_EQ(test_tls_certificate(true, pem), pem);
#else
  EXPECT_EQ(test_tls_certificate(true, pem), none);
#endif
  // Outside automation, or without a file, never.
  EXPECT_EQ(test_tls_certificate(false, pem), none);
  EXPECT_EQ(test_tls_certificate(true, nullptr), none);
  EXPECT_EQ(test_tls_certificate(true, ""), none);
}

}  // namespace
}  // namespace corvantis::app
