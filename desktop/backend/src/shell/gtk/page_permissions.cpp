#include "shell/gtk/page_permissions.h"

#include <memory>
#include <string>

#include "shell/gtk/gtk_app.h"
#include "shell/permission_policy.h"
#include "shell/test_hooks.h"

namespace corvantis::shell::gtk {
namespace {

PermissionKind kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return PermissionKind::DisplayCapture;
    if (webkit_user_media_permission_is_for_video_device(media)) return PermissionKind::VideoCapture;
    if (webkit_user_media_permission_is_for_audio_device(media)) return PermissionKind::AudioCapture;
    return PermissionKind::Other;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return PermissionKind::DeviceInfo;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  return PermissionKind::Other;
}

// WebKitGTK names neither the frame nor the origin that asks, so the asker is found this way. Capture
// and the position are features whose permissions policy defaults to the page's own origin: WebKit
// refuses a frame of another origin by itself, before any request is made, unless the frame's element
// delegates the feature to it (`allow="microphone"`), and a frame can pass on only what it was given. So
// while no frame element of the page delegates one of these features, the asker is the top frame's
// origin (or a frame of that same origin); once one does, the asker is unknown and nothing is granted.
// The frame elements are read in a script world of the shell's own, whose DOM functions the page's
// scripts cannot replace; the page's own frames are searched too, those of other origins cannot be
// read and need not be.
constexpr const char* kDelegationWorld = "corvantis-permissions";
constexpr const char* kFindsDelegation = R"JS((() => {
  const features = /(^|[\s;])(microphone|camera|display-capture|geolocation)(?=[\s;]|$)/i;
  const delegates = (doc) => [...doc.querySelectorAll("iframe, frame")].some((f) => {
    if (f.hasAttribute("allowusermedia") || features.test(f.getAttribute("allow") || "")) return true;
    let inner = null;
    try { inner = f.contentDocument; } catch (e) {}
    return inner ? delegates(inner) : false;
  });
  return delegates(document);
})())JS";

struct PendingRequest {
  WebKitPermissionRequest* request;
  PermissionKind kind;
  std::string page;
};

void answer(WebKitWebView* view, WebKitPermissionRequest* request, PermissionKind kind,
            std::string_view asker) {
  const PermissionVerdict verdict = decide_permission(kind, asker, kAssetOrigin);
  if (verdict == PermissionVerdict::Allow)
    webkit_permission_request_allow(request);
  else
    webkit_permission_request_deny(request);
  if (auto hooks = active_test_hooks()) {
    const char* uri = webkit_web_view_get_uri(view);
    hooks->log(Json{{"operation", "permission"},
                    {"arguments", {{"kind", permission_kind_name(kind)}, {"page", uri ? uri : ""}}},
                    {"asker", std::string(asker)},
                    {"verdict", verdict == PermissionVerdict::Allow ? "allow" : "deny"}});
  }
}

void on_delegation_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRequest> pending(static_cast<PendingRequest*>(data));
  auto* view = WEBKIT_WEB_VIEW(source);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(view, result, &error);
  // Anything but a plain "no frame delegates" (a script error, a page gone meanwhile) leaves the asker
  // unknown; so does a top frame that moved to another page since the request.
  const bool none_delegated = value && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  const char* uri = webkit_web_view_get_uri(view);
  const bool same_page = uri && pending->page == uri;
  answer(view, pending->request, pending->kind, none_delegated && same_page ? pending->page : "");
  if (value) g_object_unref(value);
  if (error) g_error_free(error);
  g_object_unref(pending->request);
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  const char* uri = webkit_web_view_get_uri(view);
  const std::string page = uri ? uri : "";
  const PermissionKind kind = kind_of(request);
  // What the top frame's own origin would not get, nobody gets: no need to find the asker.
  if (decide_permission(kind, page, kAssetOrigin) == PermissionVerdict::Deny) {
    answer(view, request, kind, page);
    return TRUE;
  }
  auto* pending = new PendingRequest{WEBKIT_PERMISSION_REQUEST(g_object_ref(request)), kind, page};
  webkit_web_view_evaluate_javascript(view, kFindsDelegation, -1, kDelegationWorld, nullptr, nullptr,
                                      &on_delegation_read, pending);
  return TRUE;
}

double number_or(const Json& object, const char* key, double fallback) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : fallback;
}

gboolean on_position_start(WebKitGeolocationManager* manager, gpointer) {
  auto hooks = active_test_hooks();
  Json position = hooks ? hooks->setting("position") : Json(nullptr);
  if (!position.is_object()) {
    webkit_geolocation_manager_failed(manager, "no position in the test hooks");
    return TRUE;
  }
  WebKitGeolocationPosition* at =
      webkit_geolocation_position_new(number_or(position, "latitude", 0), number_or(position, "longitude", 0),
                                      number_or(position, "accuracy", 10));
  webkit_geolocation_manager_update_position(manager, at);
  webkit_geolocation_position_free(at);
  return TRUE;
}

void enable_feature(WebKitSettings* settings, const char* identifier) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), identifier) == 0)
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

void install_page_permissions(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (auto hooks = active_test_hooks(); hooks && hooks->setting("mock_capture_devices") == Json(true)) {
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
    // Mock devices are granted without asking unless their prompt is on: the request must still reach
    // the policy, or a test of the policy would pass on a grant it never made.
    enable_feature(settings, "MockCaptureDevicesPrompt");
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request), nullptr);
}

void install_hook_position(WebKitWebContext* context) {
  auto hooks = active_test_hooks();
  if (!hooks || hooks->setting("position").is_null()) return;
  g_signal_connect(webkit_web_context_get_geolocation_manager(context), "start",
                   G_CALLBACK(&on_position_start), nullptr);
}

}  // namespace corvantis::shell::gtk
