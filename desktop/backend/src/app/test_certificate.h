#pragma once
// The certificate a test session of the real program asks the web view to accept for the loopback host:
// the user-pool stand-in serves its hosted sign-in pages over HTTPS with a certificate made at its start.
// Only builds made for testing read the variable; every other build ignores it, so no setting of the
// user's environment can weaken certificate checks in a shipped program.
#include <filesystem>

namespace corvantis::app {

inline constexpr const char* kTestCertificateVariable = "CORVANTIS_TEST_TLS_CERTIFICATE";

// The file named by the variable's `value`, for a session under automation in a build for testing; empty
// otherwise (and for an unset or empty value).
std::filesystem::path test_tls_certificate(bool automation, const char* value);

}  // namespace corvantis::app
