#include "os/graphics.h"

// Only the window-less platform is used: the X headers stay out, and their macros out of the files built
// beside this one.
#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "base/text.h"

namespace corvantis::os {
namespace {

bool may_open(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

// Mesa draws on a GPU through a DRM render node, or a translation layer's device (/dev/dxg under a
// Windows host); the vendor driver that has no render node opens its own device.
bool gpu_device_under(const std::string& dev) {
  if (may_open(dev + "/nvidiactl") || may_open(dev + "/dxg")) return true;
  DIR* dri = ::opendir((dev + "/dri").c_str());
  if (!dri) return false;
  bool found = false;
  while (dirent* entry = ::readdir(dri)) {
    std::string_view name = entry->d_name;
    if (name.rfind("renderD", 0) == 0 && may_open(dev + "/dri/" + std::string(name))) {
      found = true;
      break;
    }
  }
  ::closedir(dri);
  return found;
}

std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Mesa's reading of a yes/no variable.
bool mesa_true(const std::string& value) {
  std::string v = text::ascii_lower(value);
  return v == "1" || v == "true" || v == "yes" || v == "y";
}

// The renderer of a context Mesa makes without a window, as the web view's drawing gets one: on the
// render node it can drive, else on the CPU (a render node whose GPU it has no driver for, a virtual
// machine's display without 3-D). Through a library loaded here, so that a system without one still
// runs the program; it stays loaded, as drivers do not unload cleanly.
std::optional<std::string> egl_renderer() {
  void* egl = ::dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!egl) return std::nullopt;
  auto proc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(::dlsym(egl, "eglGetProcAddress"));
  if (!proc) return std::nullopt;
  auto load = [&](const char* name) { return proc(name); };
  auto query_string = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(load("eglQueryString"));
  auto platform_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(load("eglGetPlatformDisplayEXT"));
  auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(load("eglInitialize"));
  auto terminate = reinterpret_cast<PFNEGLTERMINATEPROC>(load("eglTerminate"));
  auto bind_api = reinterpret_cast<PFNEGLBINDAPIPROC>(load("eglBindAPI"));
  auto create_context = reinterpret_cast<PFNEGLCREATECONTEXTPROC>(load("eglCreateContext"));
  auto destroy_context = reinterpret_cast<PFNEGLDESTROYCONTEXTPROC>(load("eglDestroyContext"));
  auto make_current = reinterpret_cast<PFNEGLMAKECURRENTPROC>(load("eglMakeCurrent"));
  auto release_thread = reinterpret_cast<PFNEGLRELEASETHREADPROC>(load("eglReleaseThread"));
  using GetString = const GLubyte* (*)(GLenum);
  auto get_string = reinterpret_cast<GetString>(load("glGetString"));
  if (!query_string || !platform_display || !initialize || !terminate || !bind_api || !create_context ||
      !destroy_context || !make_current || !release_thread || !get_string)
    return std::nullopt;
  const char* client = query_string(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!client || !std::strstr(client, "EGL_MESA_platform_surfaceless")) return std::nullopt;
  EGLDisplay display = platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !initialize(display, &major, &minor)) return std::nullopt;
  std::optional<std::string> renderer;
  const char* extensions = query_string(display, EGL_EXTENSIONS);
  const bool configless = extensions && std::strstr(extensions, "EGL_KHR_no_config_context") &&
                          std::strstr(extensions, "EGL_KHR_surfaceless_context");
  if (configless && bind_api(EGL_OPENGL_ES_API)) {
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = create_context(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context != EGL_NO_CONTEXT) {
      if (make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const GLubyte* name = get_string(GL_RENDERER)) renderer = reinterpret_cast<const char*>(name);
        make_current(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      destroy_context(display, context);
    }
  }
  terminate(display);
  release_thread();
  return renderer;
}

// Mesa's CPU rasterizers, as their renderers name themselves (a translation layer over one, such as
// "zink (llvmpipe)", names it too).
bool names_cpu_rasterizer(const std::string& renderer) {
  std::string r = text::ascii_lower(renderer);
  for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"})
    if (r.find(cpu) != std::string::npos) return true;
  return false;
}

struct Probe {
  std::mutex mutex;
  std::optional<bool> known;
  std::vector<std::function<void(bool)>> waiting;
  std::thread thread;
  // A program that ends while the driver loads waits for it, instead of unloading it under the thread.
  ~Probe() {
    if (thread.joinable()) thread.join();
  }
};

}  // namespace

bool draws_in_software(const std::string& always_software, const std::string& gallium_driver,
                       const std::string& dev, const std::function<std::optional<std::string>()>& renderer) {
  if (mesa_true(always_software)) return true;
  std::string driver = text::ascii_lower(gallium_driver);
  if (driver == "llvmpipe" || driver == "softpipe") return true;
  if (!gpu_device_under(dev)) return true;
  std::optional<std::string> name = renderer();
  return name && names_cpu_rasterizer(*name);
}

void ask_draws_in_software(std::function<void(bool)> answer) {
  static Probe probe;
  std::unique_lock lock(probe.mutex);
  if (probe.known) {
    bool software = *probe.known;
    lock.unlock();
    return answer(software);
  }
  probe.waiting.push_back(std::move(answer));
  if (probe.thread.joinable()) return;
  probe.thread = std::thread([] {
    bool software = draws_in_software(variable("LIBGL_ALWAYS_SOFTWARE"), variable("GALLIUM_DRIVER"), "/dev",
                                      egl_renderer);
    std::vector<std::function<void(bool)>> answers;
    {
      std::lock_guard held(probe.mutex);
      probe.known = software;
      answers.swap(probe.waiting);
    }
    for (auto& a : answers) a(software);
  });
}

}  // namespace corvantis::os
