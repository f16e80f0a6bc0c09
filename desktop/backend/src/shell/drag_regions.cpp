#include "shell/drag_regions.h"

namespace corvantis::shell {

std::string drag_region_script(const std::string& handler) {
  // The drag starts on the first move with the button held, not on the press: a press alone would hand
  // the pointer to the window manager, and the second click of a double click would never reach the page.
  return R"JS((function () {
  function post(cmd) {
    var ns = window.webkit && window.webkit.messageHandlers;
    var h = ns && ns.)JS" +
         handler + R"JS(;
    if (h) h.postMessage(JSON.stringify({ cmd: cmd, args: {} })).catch(function () {});
  }
  function marked(target) {
    if (!(target instanceof Element) || !target.hasAttribute("data-drag-region")) return false;
    var v = target.getAttribute("data-drag-region");
    return v === "" || v === "true";
  }
  var armed = false;
  window.addEventListener("mousedown", function (e) {
    armed = false;
    if (e.button !== 0 || !marked(e.target)) return;
    e.preventDefault();
    // Clicks pair up as on a native title bar: a second double click close on the first (clicks 3 and 4
    // of one count) toggles again.
    if (e.detail >= 2 && e.detail % 2 === 0) post("shell:window.internal_toggle_maximize");
    else armed = true;
  }, true);
  window.addEventListener("mousemove", function (e) {
    if (!armed) return;
    armed = false;
    if (e.buttons & 1) post("shell:window.startDragging");
  }, true);
  window.addEventListener("mouseup", function () { armed = false; }, true);
})();)JS";
}

}  // namespace corvantis::shell
