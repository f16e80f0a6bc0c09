#include "shell/permission_policy.h"

#include "shell/router.h"

namespace corvantis::shell {

PermissionVerdict decide_permission(PermissionKind kind, std::string_view requester_url,
                                    std::string_view own_origin) {
  if (own_origin.empty() || !url_has_origin(requester_url, own_origin)) return PermissionVerdict::Deny;
  switch (kind) {
    case PermissionKind::AudioCapture:
    case PermissionKind::DeviceInfo:
    case PermissionKind::Geolocation:
      return PermissionVerdict::Allow;
    case PermissionKind::VideoCapture:
    case PermissionKind::DisplayCapture:
    case PermissionKind::Other:
      return PermissionVerdict::Deny;
  }
  return PermissionVerdict::Deny;
}

const char* permission_kind_name(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::AudioCapture:
      return "audio_capture";
    case PermissionKind::VideoCapture:
      return "video_capture";
    case PermissionKind::DisplayCapture:
      return "display_capture";
    case PermissionKind::DeviceInfo:
      return "device_info";
    case PermissionKind::Geolocation:
      return "geolocation";
    case PermissionKind::Other:
      return "other";
  }
  return "other";
}

}  // namespace corvantis::shell
