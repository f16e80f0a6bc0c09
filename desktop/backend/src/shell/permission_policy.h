#pragma once
// Which of a page's permission requests the web view grants. The program's own pages may hear the
// microphone (voice mode and dictation), list the capture devices that capture needs first, and ask
// for the position (directions); everything else, and anything asked by another origin, is denied:
// there is no prompt to ask the user, so a request nobody decided must fail closed.

#include <string_view>

namespace corvantis::shell {

enum class PermissionKind {
  AudioCapture,    // a microphone alone
  VideoCapture,    // a camera, alone or with a microphone
  DisplayCapture,  // the screen or a window
  DeviceInfo,      // the names and ids of the capture devices, asked before a capture
  Geolocation,
  Other,  // notifications, clipboard, pointer lock, media keys, storage access, plug-in installs...
};

enum class PermissionVerdict { Allow, Deny };

// `requester_url`: the address of the document that asks, empty when the asker is not known.
// `own_origin`: "scheme://host" of the program's pages.
PermissionVerdict decide_permission(PermissionKind kind, std::string_view requester_url,
                                    std::string_view own_origin);

const char* permission_kind_name(PermissionKind kind);

}  // namespace corvantis::shell
