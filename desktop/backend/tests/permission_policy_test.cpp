// The shell's answer to a page's permission requests: the program's own pages get the microphone, the
// capture device list and the position; every other kind of request, and every other origin, is denied.
#include <gtest/gtest.h>

#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/permission_policy.h"

namespace corvantis {
namespace {

using shell::PermissionKind;
using shell::PermissionVerdict;

constexpr PermissionVerdict kAllow = PermissionVerdict::Allow;
constexpr PermissionVerdict kDeny = PermissionVerdict::Deny;

TEST(PermissionPolicy, OwnPagesGetTheMicrophoneTheDeviceListAndThePositionOnly) {
  struct Case {
    const char* url;
    PermissionKind kind;
    PermissionVerdict verdict;
  };
  const std::string own = std::string(shell::gtk::kAssetOrigin) + "/index.html";
  const std::string own_query = std::string(shell::gtk::kAssetOrigin) + "?voice=1";
  const std::string own_bare = shell::gtk::kAssetOrigin;
  const Case cases[] = {
      // The program's own page: what voice, dictation and directions need.
      {own.c_str(), PermissionKind::AudioCapture, kAllow},
      {own.c_str(), PermissionKind::DeviceInfo, kAllow},
      {own.c_str(), PermissionKind::Geolocation, kAllow},
      {own_query.c_str(), PermissionKind::AudioCapture, kAllow},
      {own_bare.c_str(), PermissionKind::Geolocation, kAllow},
      // ... and nothing more, even there.
      {own.c_str(), PermissionKind::VideoCapture, kDeny},
      {own.c_str(), PermissionKind::DisplayCapture, kDeny},
      {own.c_str(), PermissionKind::Other, kDeny},
      // Another origin asks for nothing, whatever it asks for.
      {"http://127.0.0.1:8787/cards/frame.html", PermissionKind::AudioCapture, kDeny},
      {"http://127.0.0.1:8787/cards/frame.html", PermissionKind::DeviceInfo, kDeny},
      {"https://maps.example.com/", PermissionKind::Geolocation, kDeny},
      {"https://evil.test/", PermissionKind::VideoCapture, kDeny},
      // Look-alikes of the program's origin.
      {"corvantis-app://localhost.evil.test/index.html", PermissionKind::AudioCapture, kDeny},
      {"corvantis-app://localhost@evil.test/", PermissionKind::AudioCapture, kDeny},
      {"corvantis-app://localhost:8080/index.html", PermissionKind::AudioCapture, kDeny},
      {"corvantis-app://other/index.html", PermissionKind::Geolocation, kDeny},
      {"https://localhost/index.html", PermissionKind::AudioCapture, kDeny},
      {"https://evil.test/?from=corvantis-app://localhost/", PermissionKind::Geolocation, kDeny},
      // No page yet, or an empty one: nobody to grant.
      {"", PermissionKind::AudioCapture, kDeny},
      {"about:blank", PermissionKind::AudioCapture, kDeny},
      {"data:text/html,<p>x</p>", PermissionKind::Geolocation, kDeny},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " asks for " + shell::permission_kind_name(c.kind));
    EXPECT_EQ(shell::decide_permission(c.kind, c.url, shell::gtk::kAssetOrigin), c.verdict);
  }
}

TEST(PermissionPolicy, WithoutAnOwnOriginNothingIsAllowed) {
  for (auto kind : {PermissionKind::AudioCapture, PermissionKind::DeviceInfo, PermissionKind::Geolocation}) {
    SCOPED_TRACE(shell::permission_kind_name(kind));
    EXPECT_EQ(shell::decide_permission(kind, "corvantis-app://localhost/index.html", ""), kDeny);
    EXPECT_EQ(shell::decide_permission(kind, "", ""), kDeny);
  }
}

}  // namespace
}  // namespace corvantis
