// What reaches the command bridge from a page: which frame may call, arguments of any JSON kind, the
// text of a failed host request, and where each frame may navigate.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "bridge/dispatch.h"
#include "config/csp.h"
#include "config/grants.h"
#include "recording_responder.h"
#include "shell/navigation_policy.h"
#include "shell/page_caller.h"
#include "shell/router.h"
#include "test_handle.h"

using namespace corvantis;
using testing_support::RecordingResponder;

namespace {

// One message text as the page sends it, through the shell's parser and router into the real dispatcher.
testing_support::Answer call_from_page(shell::AppHandle& app, const std::string& text) {
  shell::Context context;
  context.access = config::check_access;
  shell::Builder::Parts parts;
  parts.handler = bridge::dispatch_command;
  auto reply = std::make_shared<RecordingResponder>();
  shell::Invocation inv;
  inv.window_label = "main";
  if (auto parsed = shell::parse_call(text, inv); !parsed)
    reply->reject(parsed.error().text);
  else
    shell::route_call(app, context, parts, std::move(inv), reply);
  auto answer = reply->wait();
  EXPECT_TRUE(answer.has_value()) << text;
  return answer.value_or(testing_support::Answer{});
}

}  // namespace

TEST(PageCalls, ArgumentsOfAnyKindPassTheAccessCheckAndReadAsMissingKeys) {
  testing_support::StateOnlyHandle app;
  struct Case {
    const char* text;
    bool ok;
    const char* error;  // when not ok
  };
  const Case cases[] = {
      // An unknown name is refused by the access check, whatever its arguments.
      {R"({"cmd":"no_such_command","args":[1,2]})", false, "Command no_such_command not allowed by ACL"},
      {R"({"cmd":"no_such_command","args":"text"})", false, "Command no_such_command not allowed by ACL"},
      // A command without arguments runs.
      {R"({"cmd":"get_client_context","args":[1,2]})", true, ""},
      {R"({"cmd":"get_client_context","args":7})", true, ""},
      // A command with arguments finds none in an array.
      {R"({"cmd":"list_dir","args":["/tmp"]})", false,
       "invalid args `path` for command `list_dir`: command list_dir missing required key path"},
      {R"({"cmd":"set_window_vibrancy","args":true})", false,
       "invalid args `enabled` for command `set_window_vibrancy`: command set_window_vibrancy missing "
       "required key "
       "enabled"},
      // Platform operations too.
      {R"({"cmd":"shell:window.create","args":["orb"]})", false, "a window needs a label"},
      {R"({"cmd":"shell:window.label","args":[]})", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto answer = call_from_page(app, c.text);
    EXPECT_EQ(answer.ok, c.ok) << answer.error;
    if (!c.ok) {
      EXPECT_EQ(answer.error, c.error);
    }
  }
}

namespace {
// A handle whose managed state cannot be read: the host request's job ends abnormally.
class BrokenStateHandle : public testing_support::StateOnlyHandle {
 public:
  shell::StateRegistry& state() override { throw std::runtime_error("the state registry is gone"); }
};
}  // namespace

TEST(PageCalls, AHostRequestJobThatEndsAbnormallyReportsItsOwnFailure) {
  BrokenStateHandle app;
  auto reply = std::make_shared<RecordingResponder>();
  ASSERT_TRUE(bridge::dispatch_command(
      app, shell::Invocation{"mcp_host_request", "main", Json{{"path", "/tools"}}}, reply));
  auto answer = reply->wait();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, "mcp-host request failed: the state registry is gone");
}

TEST(TopFrameMark, OnlyMessagesWithTheWindowsSecretComeFromTheTopFrame) {
  std::string secret = shell::new_frame_secret();
  EXPECT_EQ(secret.size(), 32u);
  EXPECT_NE(secret, shell::new_frame_secret());
  EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);

  std::string call = R"({"cmd":"get_client_context","args":{}})";
  std::string marked = secret + call;
  EXPECT_TRUE(shell::take_top_frame_mark(marked, secret));
  EXPECT_EQ(marked, call);

  std::string other = shell::new_frame_secret() + call;
  for (std::string message : {call, other, secret.substr(0, 31), std::string()}) {
    std::string before = message;
    EXPECT_FALSE(shell::take_top_frame_mark(message, secret)) << before;
    EXPECT_EQ(message, before);
  }
  std::string anything = call;
  EXPECT_FALSE(shell::take_top_frame_mark(anything, "")) << "no secret, no top frame";

  std::string script = shell::top_frame_script("corvantis", secret);
  EXPECT_NE(script.find("ns.corvantis"), std::string::npos);
  EXPECT_NE(script.find('"' + secret + '"'), std::string::npos);
}

// The page's origin is checked on every call without making its text: the answer must be the origin's own.
TEST(PageCalls, ThePagesOriginCheckAgreesWithTheOriginOfItsAddress) {
  const std::string origin = "corvantis-app://localhost";
  for (const char* url :
       {"corvantis-app://localhost/index.html", "corvantis-app://localhost", "corvantis-app://localhost?x=1",
        "corvantis-app://localhost#top", "corvantis-app://localhost.evil.test/",
        "corvantis-app://localhostx/", "corvantis-app://localhost:8080/", "corvantis-app://local",
        "http://localhost/", "http://evil.test/corvantis-app://localhost/", ""}) {
    EXPECT_EQ(shell::url_has_origin(url, origin), shell::url_origin(url) == origin) << url;
  }
  EXPECT_TRUE(shell::url_has_origin("corvantis-app://localhost/a?b#c", origin));
  EXPECT_FALSE(shell::url_has_origin("corvantis-app://localhost.evil.test/", origin));
}

TEST(NavigationPolicy, TopFrameStaysHomeSubFramesGoOnlyToFrameSources) {
  using V = shell::NavigationVerdict;
  using F = shell::NavigatingFrame;
  const std::vector<std::string> sources = {"https://www.canva.com", "https://*.canva.com",
                                            "http://127.0.0.1:41234"};
  const shell::NavigationRules rules{"corvantis-app://localhost", sources};
  struct Case {
    const char* url;
    F frame;
    bool new_window;
    bool gesture;
    V verdict;
  };
  const Case cases[] = {
      // The program's own pages load in the top frame; empty frames load anywhere.
      {"corvantis-app://localhost/index.html", F::Main, false, false, V::Proceed},
      {"corvantis-app://localhost", F::Unknown, false, false, V::Proceed},
      {"about:blank", F::Sub, false, false, V::Proceed},
      {"about:srcdoc", F::Sub, false, false, V::Proceed},
      {"corvantis-app://localhost.evil.test/", F::Main, false, false, V::RefuseAndOpenExternally},
      // Never in a sub-frame: it would run the whole front end with the top frame's origin.
      {"corvantis-app://localhost/index.html", F::Sub, false, false, V::Refuse},
      {"corvantis-app://localhost", F::Sub, false, true, V::Refuse},
      {"CORVANTIS-APP://LOCALHOST/x", F::Sub, false, false, V::Refuse},
      // The top frame never leaves: refused and offered to the system.
      {"https://www.canva.com/design/X/view?embed", F::Main, false, false, V::RefuseAndOpenExternally},
      {"http://127.0.0.1:9/elsewhere", F::Main, false, false, V::RefuseAndOpenExternally},
      {"mailto:a@b.c", F::Main, false, false, V::RefuseAndOpenExternally},
      // A sub-frame loads frame sources and is otherwise refused, never handed over.
      {"https://www.canva.com/design/X/view?embed", F::Sub, false, false, V::Proceed},
      {"https://media.canva.com/x", F::Sub, false, false, V::Proceed},
      {"http://127.0.0.1:41234/preview", F::Sub, false, false, V::Proceed},
      {"http://127.0.0.1:8001/", F::Sub, false, false, V::Refuse},      // only the one exact test origin
      {"https://canva.com/design/X", F::Sub, false, false, V::Refuse},  // only www. and sub-domains
      {"http://www.canva.com/design/X", F::Sub, false, false, V::Refuse},
      {"https://example.org/", F::Sub, false, true, V::Refuse},
      {"mailto:a@b.c", F::Sub, false, true, V::Refuse},
      // Before the frame is known: only what a frame may load goes on to its answer. Anything else is
      // never fetched here; it reaches the system only when the user asked for it.
      {"https://www.canva.com/design/X", F::Unknown, false, false, V::Proceed},
      {"http://127.0.0.1:41234/top", F::Unknown, false, false, V::Proceed},
      {"https://example.org/once?token=1", F::Unknown, false, true, V::RefuseAndOpenExternally},
      {"https://example.org/once?token=1", F::Unknown, false, false, V::Refuse},
      {"http://127.0.0.1:8001/", F::Unknown, false, false, V::Refuse},
      {"mailto:a@b.c", F::Unknown, false, true, V::RefuseAndOpenExternally},
      {"tel:+3400", F::Unknown, false, false, V::Refuse},
      {"file:///etc/passwd", F::Unknown, false, false, V::Refuse},
      {"data:text/html,hi", F::Unknown, false, false, V::Refuse},
      // A new window is a new top frame: handed over when the user asked for it, else refused quietly.
      {"https://www.canva.com/design/X/edit", F::Unknown, true, true, V::RefuseAndOpenExternally},
      {"https://www.canva.com/design/X/edit", F::Unknown, true, false, V::Refuse},
      {"corvantis-app://localhost/index.html", F::Unknown, true, false, V::Refuse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.gesture ? " (user)" : " (script)"));
    EXPECT_EQ(shell::decide_navigation(c.url, c.frame, c.new_window, c.gesture, rules), c.verdict);
  }
}

TEST(NavigationPolicy, FrameSourcesMatchSchemeHostAndPort) {
  const std::vector<std::string> sources = {"https://www.canva.com", "https://*.canva.ai",
                                            "http://127.0.0.1:*", "http://localhost:8080"};
  struct Case {
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://www.canva.com/x", true},
      {"https://WWW.Canva.com/x", true},
      {"https://www.canva.com:443/x", true},
      {"https://www.canva.com:8443/x", false},
      {"https://www.canva.com.evil.test/", false},
      {"https://user@www.canva.com/", true},
      {"https://evil.test/?u=https://www.canva.com", false},
      {"https://a.canva.ai/", true},
      {"https://a.b.canva.ai/", true},
      {"https://canva.ai/", false},
      {"https://xcanva.ai/", false},
      {"http://127.0.0.1:1/", true},
      {"http://127.0.0.1/", true},
      {"https://127.0.0.1:1/", false},
      {"http://127.0.0.2:1/", false},
      {"http://localhost:8080/a", true},
      {"http://localhost:8081/a", false},
      {"http://localhost/a", false},
      {"not a url", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::frame_source_allows(c.url, sources), c.allowed) << c.url;
}

TEST(NavigationPolicy, ThePagesFrameSourcesAreTheFrameSrcOfTheirPolicy) {
  std::string policy = content_security_policy({}, "");
  std::string frame_src = "frame-src";
  for (const auto& s : preview_frame_sources()) frame_src += " " + s;
  EXPECT_NE(policy.find(frame_src + ";"), std::string::npos) << policy;
  // A built program names no loopback host at all: previews of answers only.
  for (const auto& s : preview_frame_sources()) EXPECT_TRUE(s.starts_with("https://")) << s;
}

// The card vendor's frames the build names are one set of origins for the page's frame-src and for the
// navigation policy: a frame the policy names but the navigation refuses stays empty.
TEST(NavigationPolicy, TheCardFramesOfTheBuildLoadInASubFrameAsTheFrameSrcSays) {
  const std::vector<std::string> hosts = {"http://127.0.0.1:8787/card-frame.html",
                                          "https://pay.example.com/frame?v=2",
                                          "http://127.0.0.1:8787/other.html", "not a url"};
  const auto sources = card_frame_sources(hosts);
  EXPECT_EQ(sources, (std::vector<std::string>{"http://127.0.0.1:8787", "https://pay.example.com"}));
  std::string policy = content_security_policy({}, "", {}, {}, {}, hosts);
  std::string frame_src = "frame-src";
  for (const auto& s : preview_frame_sources()) frame_src += " " + s;
  EXPECT_NE(policy.find(frame_src + " http://127.0.0.1:8787 https://pay.example.com;"), std::string::npos)
      << policy;
  std::vector<std::string> frame_sources = preview_frame_sources();
  frame_sources.insert(frame_sources.end(), sources.begin(), sources.end());
  const shell::NavigationRules rules{"corvantis-app://localhost", frame_sources};
  using V = shell::NavigationVerdict;
  for (const auto& [url, verdict] : std::vector<std::pair<std::string, V>>{
           {"http://127.0.0.1:8787/card-frame.html", V::Proceed},
           {"https://pay.example.com/frame?v=2", V::Proceed},
           {"http://127.0.0.1:8788/card-frame.html", V::Refuse},
           {"https://pay.example.com.evil.test/frame", V::Refuse},
       })
    EXPECT_EQ(shell::decide_navigation(url, shell::NavigatingFrame::Sub, false, false, rules), verdict)
        << url;
}

TEST(NavigationPolicy, ATestFrameOriginIsOneExactLoopbackOriginAndOnlyUnderAutomation) {
  struct Case {
    bool automation;
    const char* value;
    std::optional<std::string> origin;
  };
  const Case cases[] = {
      {true, "http://127.0.0.1:41234", "http://127.0.0.1:41234"},
      {true, "http://127.0.0.1:65535", "http://127.0.0.1:65535"},
      {false, "http://127.0.0.1:41234", std::nullopt},  // read only while a WebDriver session drives it
      {true, "http://127.0.0.1:*", std::nullopt},
      {true, "http://127.0.0.1", std::nullopt},
      {true, "http://127.0.0.1:", std::nullopt},
      {true, "http://127.0.0.1:0", std::nullopt},
      {true, "http://127.0.0.1:08001", std::nullopt},
      {true, "http://127.0.0.1:65536", std::nullopt},
      {true, "http://127.0.0.1:8001/x", std::nullopt},
      {true, "http://127.0.0.1:8001 https://*", std::nullopt},
      {true, "http://127.0.0.1:8001;script-src *", std::nullopt},
      {true, "http://localhost:8001", std::nullopt},
      {true, "https://127.0.0.1:8001", std::nullopt},
      {true, "http://127.0.0.10:8001", std::nullopt},
      {true, "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(test_frame_origin(c.automation, c.value), c.origin) << c.value;
}

TEST(NavigationPolicy, TheTestFrameOriginIsAddedToTheServedFrameSrcOnly) {
  const std::string policy = content_security_policy({}, "");
  const std::string added = with_frame_source(policy, "http://127.0.0.1:41234");
  const auto start = added.find("frame-src");
  const std::string directive = added.substr(start, added.find(';', start) - start);
  EXPECT_TRUE(directive.ends_with("https://*.canva.ai http://127.0.0.1:41234")) << directive;
  EXPECT_EQ(added.size(), policy.size() + std::string(" http://127.0.0.1:41234").size());
  // "child-frame-src" is not the directive; a policy without one is left alone.
  EXPECT_EQ(with_frame_source("default-src 'self'; x-frame-src a", "b"), "default-src 'self'; x-frame-src a");
  EXPECT_EQ(with_frame_source("frame-src a; img-src b", "c"), "frame-src a c; img-src b");
}
