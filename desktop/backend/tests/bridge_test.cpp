// The command bridge: who may call what, the argument readers, and how each kind of command answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

#include "app/window_args.h"
#include "bridge/args.h"
#include "bridge/command_shapes.h"
#include "bridge/command_table.h"
#include "bridge/dispatch.h"
#include "config/grants.h"
#include "recording_responder.h"
#include "shell/router.h"
#include "test_handle.h"

using namespace corvantis;
using testing_support::RecordingResponder;

namespace {

std::vector<std::string> own_commands() {
  std::vector<std::string> names;
  for (const auto& set : config::own_permission_sets())
    for (auto c : set.commands) names.emplace_back(c);
  return names;
}

testing_support::Answer dispatch(const std::string& cmd, const Json& args,
                                 const std::string& window = "main") {
  testing_support::StateOnlyHandle app;
  auto reply = std::make_shared<RecordingResponder>();
  EXPECT_TRUE(bridge::dispatch_command(app, shell::Invocation{cmd, window, args}, reply));
  auto answer = reply->wait();
  EXPECT_TRUE(answer.has_value()) << cmd << " was never answered";
  return answer.value_or(testing_support::Answer{});
}

}  // namespace

TEST(Grants, TheFiveSetsHoldExactlyTheDispatchersCommandsOnceEach) {
  auto names = own_commands();
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << "a command stands in two sets";
  auto dispatched = bridge::command_names();
  std::sort(names.begin(), names.end());
  std::sort(dispatched.begin(), dispatched.end());
  EXPECT_EQ(names, dispatched);
  std::vector<std::string_view> set_names;
  for (const auto& s : config::own_permission_sets()) set_names.push_back(s.name);
  EXPECT_TRUE(std::is_sorted(set_names.begin(), set_names.end()));
}

TEST(Grants, EveryCommandRowHasADeclaredSetAndEveryPermissionNamesARow) {
  std::vector<config::CommandPermission> rows;
  for (const auto& row : bridge::command_rows()) rows.push_back({row.name, row.permission});
  const auto sets = config::own_permission_set_names();
  EXPECT_EQ(config::permission_problems(rows, sets), std::vector<std::string>{});
  // Every own name the grant table holds is a command some row declares.
  auto dispatched = bridge::command_names();
  for (const auto& name : config::granted_names()) {
    if (name.starts_with("shell:")) continue;
    EXPECT_NE(std::find(dispatched.begin(), dispatched.end(), name), dispatched.end()) << name;
  }

  // The check itself: each kind of disagreement is reported.
  struct Case {
    const char* name;
    std::vector<config::CommandPermission> rows;
    std::vector<std::string> problems;
  };
  const std::vector<std::string_view> two = {"allow-a", "allow-b"};
  const Case cases[] = {
      {"agreeing", {{"x", "allow-a"}, {"y", "allow-b"}}, {}},
      {"a row without a set",
       {{"x", "allow-a"}, {"y", "allow-b"}, {"z", ""}},
       {"command z has no permission set"}},
      {"a row naming an undeclared set",
       {{"x", "allow-a"}, {"y", "allow-b"}, {"z", "allow-c"}},
       {"command z has no permission set"}},
      {"a set no row names", {{"x", "allow-a"}}, {"permission set allow-b grants no command"}},
      {"a name in two rows", {{"x", "allow-a"}, {"x", "allow-b"}}, {"command x has two rows"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(config::permission_problems(c.rows, two), c.problems);
  }
}

TEST(Grants, EveryOwnCommandForEachCallerIsAllowedOrRefusedBeforeTheDispatcher) {
  const std::set<std::string> orb_may = {"set_window_vibrancy", "set_window_orb_clip", "set_window_hud_clip",
                                         "set_window_hud_frame"};
  struct Caller {
    const char* label;
    bool local;
  };
  const Caller callers[] = {{"main", true}, {"orb", true}, {"settings", true}, {"main", false}};
  testing_support::StateOnlyHandle app;
  shell::Context context;
  context.access = config::check_access;
  for (const auto& cmd : own_commands()) {
    for (const auto& caller : callers) {
      SCOPED_TRACE(cmd + " from " + caller.label + (caller.local ? "" : " (foreign page)"));
      bool allowed = caller.local && (std::string(caller.label) == "main" ||
                                      (std::string(caller.label) == "orb" && orb_may.count(cmd)));
      int reached = 0;
      shell::Builder::Parts parts;
      parts.handler = [&](shell::AppHandle&, shell::Invocation, std::shared_ptr<shell::Responder> r) {
        ++reached;
        r->resolve("ran");
        return true;
      };
      auto reply = std::make_shared<RecordingResponder>();
      shell::Invocation inv{cmd, caller.label, Json::object(), caller.local};
      shell::route_call(app, context, parts, inv, reply);
      auto answer = reply->wait(std::chrono::milliseconds(0));
      ASSERT_TRUE(answer);
      if (allowed) {
        EXPECT_EQ(reached, 1);
        EXPECT_TRUE(answer->ok);
      } else {
        EXPECT_EQ(reached, 0);
        EXPECT_EQ(answer->error, "Command " + cmd + " not allowed by ACL");
      }
    }
  }
}

TEST(Grants, PlatformOperationsFollowTheWindowCapabilities) {
  struct Row {
    const char* op;
    bool main, orb;
  };
  const Row rows[] = {
      {"shell:app.version", true, true},
      {"shell:window.setPosition", true, true},
      {"shell:window.startDragging", true, true},
      {"shell:window.show", true, true},
      {"shell:window.close", true, false},
      {"shell:window.focus", true, false},
      {"shell:window.minimize", true, false},
      {"shell:window.set_always_on_top", true, false},
      {"shell:window.create", true, false},
      {"shell:process.exit", true, false},
      {"shell:opener.open_url", true, false},
      {"shell:window.hide", false, false},
      {"shell:deep_link.get_current", false, false},
      {"List_Dir", false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.op);
    EXPECT_EQ(config::check_access("main", r.op, true).has_value(), r.main);
    EXPECT_EQ(config::check_access("orb", r.op, true).has_value(), r.orb);
    EXPECT_EQ(config::check_access("orb", r.op, false).error(),
              "Command " + std::string(r.op) + " not allowed by ACL");
  }
}

TEST(Grants, OpenerScopeAdmitsWebMailAndPhoneLinksOnly) {
  for (auto url : {"https://example.org/a", "http://x", "mailto:a@b.c", "tel:+3400"})
    EXPECT_TRUE(config::url_allowed_to_open(url)) << url;
  for (auto url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS://upper", ""})
    EXPECT_FALSE(config::url_allowed_to_open(url)) << url;
}

TEST(Router, APermittedNameThatNoHandlerKnowsIsNotFound) {
  testing_support::StateOnlyHandle app;
  shell::Context context;
  shell::Builder::Parts parts;
  parts.handler = [](shell::AppHandle&, shell::Invocation, std::shared_ptr<shell::Responder>) {
    return false;
  };
  auto reply = std::make_shared<RecordingResponder>();
  shell::route_call(app, context, parts, shell::Invocation{"mystery", "main", Json::object()}, reply);
  EXPECT_EQ(reply->wait()->error, "Command mystery not found");
}

TEST(ArgReader, KindsMissingNullMistypedAndOutOfRange) {
  using R = bridge::ArgReader;
  struct Case {
    const char* name;
    std::string args;
    std::function<void(R&)> read;
    std::string error;  // empty: the read succeeds
  };
  const std::string p = "invalid args `k` for command `c`: ";
  std::vector<Case> cases = {
      {"text missing", "{}", [](R& r) { r.text("k"); }, p + "command c missing required key k"},
      {"text null", R"({"k":null})", [](R& r) { r.text("k"); }, p + "invalid type: null, expected a string"},
      {"text number", R"({"k":5})", [](R& r) { r.text("k"); },
       p + "invalid type: integer `5`, expected a string"},
      {"optional text missing", "{}", [](R& r) { EXPECT_FALSE(r.optional_text("k")); }, ""},
      {"optional text null", R"({"k":null})", [](R& r) { EXPECT_FALSE(r.optional_text("k")); }, ""},
      {"optional text mistyped", R"({"k":true})", [](R& r) { r.optional_text("k"); },
       p + "invalid type: boolean `true`, expected a string"},
      {"boolean as string", R"({"k":"true"})", [](R& r) { r.boolean("k"); },
       p + "invalid type: string \"true\", expected a boolean"},
      {"optional boolean absent", R"({"other":1})", [](R& r) { EXPECT_FALSE(r.optional_boolean("k")); }, ""},
      {"u32 largest", R"({"k":4294967295})", [](R& r) { EXPECT_EQ(r.u32("k"), 4294967295u); }, ""},
      {"u32 zero", R"({"k":0})", [](R& r) { EXPECT_EQ(r.u32("k"), 0u); }, ""},
      {"u32 too large", R"({"k":4294967296})", [](R& r) { r.u32("k"); },
       p + "invalid value: integer `4294967296`, expected u32"},
      {"u32 negative", R"({"k":-1})", [](R& r) { r.u32("k"); },
       p + "invalid value: integer `-1`, expected u32"},
      {"u32 fraction", R"({"k":1.5})", [](R& r) { r.u32("k"); },
       p + "invalid type: floating point `1.5`, expected u32"},
      {"u64 largest", R"({"k":18446744073709551615})",
       [](R& r) { EXPECT_EQ(r.optional_u64("k"), 18446744073709551615ull); }, ""},
      {"u64 above 2^64-1", R"({"k":18446744073709551616})", [](R& r) { r.optional_u64("k"); },
       p + "invalid value: integer `18446744073709551616`, expected u64"},
      {"u64 negative", R"({"k":-1})", [](R& r) { r.optional_u64("k"); },
       p + "invalid value: integer `-1`, expected u64"},
      {"u64 null", R"({"k":null})", [](R& r) { EXPECT_FALSE(r.optional_u64("k")); }, ""},
      {"arguments are an array", R"([1,2])", [](R& r) { r.text("k"); },
       p + "command c missing required key k"},
      {"text map", R"({"k":{"a":"1","b":"2"}})",
       [](R& r) {
         EXPECT_EQ(r.text_map("k"), (std::map<std::string, std::string>{{"a", "1"}, {"b", "2"}}));
       },
       ""},
      {"text map with a number", R"({"k":{"a":1}})", [](R& r) { r.text_map("k"); },
       p + "invalid type: integer `1`, expected a string"},
      {"regions as objects and arrays",
       R"({"k":[{"x":1,"y":2,"width":3,"height":4,"diameter":5,"extra":0},[-1,0,10,10,4]]})",
       [](R& r) {
         EXPECT_EQ(app::read_hud_regions(r, "k"),
                   (std::vector<app::HudRegion>{{1, 2, 3, 4, 5}, {-1, 0, 10, 10, 4}}));
       },
       ""},
      {"region missing a field", R"({"k":[{"x":1,"y":2,"width":3,"height":4}]})",
       [](R& r) { app::read_hud_regions(r, "k"); }, p + "missing field `diameter`"},
      {"region beyond i32", R"({"k":[[2147483648,0,0,0,0]]})", [](R& r) { app::read_hud_regions(r, "k"); },
       p + "invalid value: integer `2147483648`, expected i32"},
      {"region of four", R"({"k":[[1,2,3,4]]})", [](R& r) { app::read_hud_regions(r, "k"); },
       p + "invalid length 4, expected struct HudRegion with 5 elements"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json args = Json::parse(c.args);
    R reader("c", args);
    c.read(reader);
    EXPECT_EQ(reader.error(), c.error);
  }
}

TEST(ArgReader, IntegersBuiltInCodeReadLikeParsedOnes) {
  Json args = Json::object({{"a", 0}, {"b", 7}, {"c", -2}, {"d", std::int64_t{5000000000}}});
  bridge::ArgReader reader("c", args);
  EXPECT_EQ(reader.optional_u64("a"), 0u);
  EXPECT_EQ(reader.u32("b"), 7u);
  EXPECT_FALSE(reader.failed());
  reader.u32("d");
  EXPECT_EQ(reader.error(),
            "invalid args `d` for command `c`: invalid value: integer `5000000000`, expected u32");
  bridge::ArgReader negative("c", args);
  negative.optional_u64("c");
  EXPECT_EQ(negative.error(), "invalid args `c` for command `c`: invalid value: integer `-2`, expected u64");
}

TEST(ArgReader, FirstFailureWinsAndBytesPayloadsAreRefused) {
  Json args = Json::object();
  bridge::ArgReader reader("write_file", args);
  reader.text("path");
  reader.text("content");
  EXPECT_EQ(reader.error(),
            "invalid args `path` for command `write_file`: command write_file missing required key path");
  bridge::ArgReader bytes("list_dir", args, /*bytes_payload=*/true);
  bytes.text("path");
  EXPECT_EQ(bytes.error(),
            "invalid args `path` for command `list_dir`: command list_dir expected a value for key path but "
            "the IPC "
            "call used a bytes payload");
}

TEST(Dispatcher, ReadsArgumentsBeforeAnyBodyOnEveryShape) {
  struct Case {
    const char* cmd;
    const char* args;
    const char* error;
  };
  const Case cases[] = {
      {"list_dir", "{}",
       "invalid args `path` for command `list_dir`: command list_dir missing required key path"},
      {"find_files", "{}",
       "invalid args `root` for command `find_files`: command find_files missing required key root"},
      {"undo_snapshot", "{}",
       "invalid args `turnId` for command `undo_snapshot`: command undo_snapshot missing required key "
       "turnId"},
      {"read_file", R"({"path":"/x","maxBytes":-1})",
       "invalid args `maxBytes` for command `read_file`: invalid value: integer `-1`, expected u64"},
      {"read_file", R"({"path":"/x","maxBytes":1.5})",
       "invalid args `maxBytes` for command `read_file`: invalid type: floating point `1.5`, expected u64"},
      {"set_window_orb_clip", R"({"enabled":true,"size":4294967296})",
       "invalid args `size` for command `set_window_orb_clip`: invalid value: integer `4294967296`, expected "
       "u32"},
      {"write_bytes", R"({"path":"/x","contents_base64":"AA=="})",
       "invalid args `contentsBase64` for command `write_bytes`: command write_bytes missing required key "
       "contentsBase64"},
      {"mcp_host_request", "[]",
       "invalid args `path` for command `mcp_host_request`: command mcp_host_request missing required key "
       "path"},
      {"install_unreal_plugin", "{}",
       "invalid args `projectPath` for command `install_unreal_plugin`: command install_unreal_plugin "
       "missing "
       "required key projectPath"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.cmd) + " " + c.args);
    auto answer = dispatch(c.cmd, Json::parse(c.args));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.error, c.error);
  }
}

TEST(Dispatcher, UnknownNamesAreNotHandledAndMatchingIsExact) {
  testing_support::StateOnlyHandle app;
  for (auto name : {"List_Dir", "list_dir ", "", "undo"}) {
    auto reply = std::make_shared<RecordingResponder>();
    EXPECT_FALSE(bridge::dispatch_command(app, shell::Invocation{name, "main", Json::object()}, reply))
        << name;
    EXPECT_EQ(reply->answers(), 0);
  }
}

TEST(Dispatcher, CommandsWithoutArgumentsIgnoreWhateverTheyAreGiven) {
  auto a = dispatch("get_client_context", Json::array({1, 2}));
  EXPECT_TRUE(a.ok) << a.error;
  // The body runs (no argument error): beside the test program no set-up script is shipped.
  auto b = dispatch("setup_revit_bridge", "not an object");
  EXPECT_EQ(b.error, "setup_failed");
}

TEST(CommandShapes, AThrowingBodyIsAnsweredOnceWithAnErrorText) {
  testing_support::StateOnlyHandle app;
  auto throwing = [](bridge::ArgReader&) -> Outcome { throw std::runtime_error("disk on fire"); };
  auto window_reply = std::make_shared<RecordingResponder>();
  bridge::on_window_thread(bridge::Call{app, {"list_dir", "main", Json::object()}, window_reply}, throwing);
  auto task_reply = std::make_shared<RecordingResponder>();
  bridge::as_task(bridge::Call{app, {"find_files", "main", Json::object()}, task_reply}, throwing);
  EXPECT_EQ(window_reply->wait()->error, "list_dir failed: disk on fire");
  EXPECT_EQ(task_reply->wait()->error, "find_files failed: disk on fire");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(window_reply->answers(), 1);
  EXPECT_EQ(task_reply->answers(), 1);
}

TEST(CommandShapes, BlockingJobsThatEndAbnormallyGiveTheCommandsJoinText) {
  testing_support::StateOnlyHandle app;
  for (auto text : {"setup_failed", "unreal_copy_failed", "unreal_build_failed"}) {
    auto reply = std::make_shared<RecordingResponder>();
    bridge::as_blocking_task(
        bridge::Call{app, {"x", "main", Json::object()}, reply}, text, [](bridge::ArgReader&) {
          return std::function<Outcome()>([]() -> Outcome { throw std::runtime_error("crashed"); });
        });
    EXPECT_EQ(reply->wait()->error, text);
  }
  // A body's own failure text passes through unchanged.
  auto reply = std::make_shared<RecordingResponder>();
  bridge::as_blocking_task(bridge::Call{app, {"x", "main", Json::object()}, reply}, "setup_failed",
                           [](bridge::ArgReader&) {
                             return std::function<Outcome()>([] { return Outcome::fail("addon_missing"); });
                           });
  EXPECT_EQ(reply->wait()->error, "addon_missing");
}

TEST(CommandShapes, TasksAnswerInCompletionOrderAndBlockingJobsRunWhileWorkersAreHeld) {
  testing_support::StateOnlyHandle app;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Hold every worker thread (and then some) with slow task bodies.
  std::vector<std::shared_ptr<RecordingResponder>> held;
  unsigned workers = std::max(4u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < workers + 2; ++i) {
    held.push_back(std::make_shared<RecordingResponder>());
    bridge::as_task(bridge::Call{app, {"shell_run", "main", Json::object()}, held.back()},
                    [released](bridge::ArgReader&) {
                      released.wait();
                      return Outcome::ok("slow");
                    });
  }
  // A blocking job still runs to its end and is answered from its own thread, needing no worker.
  std::promise<void> job_ran;
  auto job_done = job_ran.get_future();
  auto bridge_reply = std::make_shared<RecordingResponder>();
  bridge::TaskRuntime::instance().spawn_blocking(
      [&job_ran] { job_ran.set_value(); }, [bridge_reply](bool joined) { bridge_reply->resolve(joined); });
  EXPECT_EQ(job_done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  auto joined = bridge_reply->wait(std::chrono::seconds(5));
  EXPECT_TRUE(joined && joined->value == true) << "a blocking job's answer waited for a worker";
  // So is a blocking command: its arguments read, its job run and its answer given with every worker held.
  auto command_reply = std::make_shared<RecordingResponder>();
  bridge::as_blocking_task(bridge::Call{app, {"x", "main", Json{{"path", "/call"}}}, command_reply},
                           "setup_failed", [](bridge::ArgReader& args) {
                             std::string path = args.text("path");
                             return std::function<Outcome()>([path] { return Outcome::ok(path); });
                           });
  auto command_answer = command_reply->wait(std::chrono::seconds(5));
  EXPECT_TRUE(command_answer && command_answer->value == "/call") << "a blocking command waited for a worker";
  release.set_value();
  for (auto& r : held) EXPECT_EQ(r->wait()->value, "slow");

  // Two tasks started back to back: the quick second one answers first. The first holds until the second
  // has ended (bounded, so tasks run one after another fail here instead of hanging).
  std::atomic<int> order{0};
  int first_done = 0, second_done = 0;
  std::promise<void> second_ended;
  auto second_end = second_ended.get_future();
  auto slow = std::make_shared<RecordingResponder>(), quick = std::make_shared<RecordingResponder>();
  bridge::as_task(bridge::Call{app, {"a", "main", Json::object()}, slow}, [&](bridge::ArgReader&) {
    second_end.wait_for(std::chrono::seconds(10));
    first_done = ++order;
    return Outcome::ok();
  });
  bridge::as_task(bridge::Call{app, {"b", "main", Json::object()}, quick}, [&](bridge::ArgReader&) {
    second_done = ++order;
    second_ended.set_value();
    return Outcome::ok();
  });
  slow->wait();
  quick->wait();
  EXPECT_EQ(second_done, 1);
  EXPECT_EQ(first_done, 2);
}
