/*
 * Checks the file dialogs from their JSON options down to the native GTK choosers, together with
 * the hooks that answer such requests from a file in place of a person. The parser tests call
 * their functions directly, while those built on ChooserTest are skipped without a display and
 * turn the GTK main loop themselves. The hook tests write a JSON file of answers, make requests
 * and then read back the log of what was asked. One test follows a page's file input through the
 * web view and the hooks back to the page, and the last one presses a key in a chooser on screen.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <fnmatch.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "os/opener.h"
#include "recording_responder.h"
#include "service_call.h"
#include "shell/gtk/page_file_chooser.h"
#include "shell/services/open_dialog.h"
#include "shell/services/services.h"
#include "shell/test_hooks.h"
#include "test_handle.h"

// X11 names last: its macros would otherwise rename parts of the test framework.
#include <gdk/gdkx.h>
#undef None
#undef Bool
#undef Status

namespace corvantis {
namespace {

namespace fs = std::filesystem;

// A directory that lives as long as the object. The process id keeps test processes running side
// by side apart, and the clock value separates directories made one after another in the same
// process. Tests declare it first, so it is destroyed after the locals that use its files.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() /
           ("corvantis-dialog-" + std::to_string(::getpid()) + "-" +
            std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(path);
  }
  ~TempDir() {
    // The overload with an error code does not throw when removal fails, which matters because an
    // exception leaving a destructor would end the program.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads a log with one JSON value per line. A file that cannot be opened gives an empty list, so
// callers check the size before they index into it.
std::vector<Json> log_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<Json> out;
  for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
  return out;
}

TEST(TestHooks, AnswerInQueueOrderAndLogEveryRequest) {
  TempDir dir;
  const std::string file = (dir.path / "hooks.json").string();
  // The temporary stream is closed at the end of the statement, so the whole text is on disk
  // before the hooks are asked for anything.
  std::ofstream(file)
      << R"({"dialog.open": ["/home/ana/city", ["/a.png", "/b.png"], null, {"error": "portal gone"}]})";
  shell::TestHooks hooks(file);
  const Json args = {{"title", "Choose your project folder"}, {"directory", true}};
  EXPECT_EQ(hooks.answer("dialog.open", args, "main"), Json("/home/ana/city"));
  // One queue entry answers one call, even when the entry is itself a list: both paths come back
  // together as a choice of several files.
  EXPECT_EQ(hooks.answer("dialog.open", args, "main"), Json::array({"/a.png", "/b.png"}));
  // The window does not select a queue of its own: "orb" takes the third entry of the same queue.
  // That entry is null, which is an answer and not the end of the queue.
  EXPECT_EQ(hooks.answer("dialog.open", args, "orb"), Json(nullptr));
  EXPECT_EQ(hooks.answer("dialog.open", args, "main"), Json({{"error", "portal gone"}}));
  // The queue is spent, and another operation has none: both answer an error, never a made-up path.
  EXPECT_EQ(hooks.answer("dialog.open", args, "main")["error"],
            "no answer left for dialog.open in the test hooks");
  EXPECT_TRUE(hooks.answer("dialog.save", Json::object(), "main").contains("error"));

  const auto lines = log_lines(hooks.log_path());
  // Six calls give six lines, so the two requests that found no answer were logged as well.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], Json({{"operation", "dialog.open"}, {"arguments", args}, {"window", "main"}}));
  EXPECT_EQ(lines[2]["window"], "orb");
  EXPECT_EQ(lines[5]["operation"], "dialog.save");
}

TEST(TestHooks, AnswersAddedWhileRunningAreSeen) {
  TempDir dir;
  const std::string file = (dir.path / "hooks.json").string();
  std::ofstream(file) << R"({"dialog.open": ["/first"]})";
  shell::TestHooks hooks(file);
  EXPECT_EQ(hooks.answer("dialog.open", Json::object(), "main"), Json("/first"));
  // The file is replaced as a whole, but the count of answers already used lives in the hooks
  // object. One has been used, so the next call takes the second entry and does not start again at
  // "/first".
  std::ofstream(file) << R"({"dialog.open": ["/first", "/second"]})";
  EXPECT_EQ(hooks.answer("dialog.open", Json::object(), "main"), Json("/second"));
}

// The second argument stands for the build option. Hooks are made only when it is true and the
// path is neither null nor empty.
TEST(TestHooks, TheVariableIsIgnoredWithoutTheBuildOption) {
  EXPECT_EQ(shell::load_test_hooks("/tmp/hooks.json", false), nullptr);
  EXPECT_EQ(shell::load_test_hooks("", true), nullptr);
  EXPECT_EQ(shell::load_test_hooks(nullptr, true), nullptr);
  // The test writes no file at this path, so getting the hooks must not depend on its contents.
  auto hooks = shell::load_test_hooks("/tmp/hooks.json", true);
  ASSERT_NE(hooks, nullptr);
  EXPECT_EQ(hooks->path(), "/tmp/hooks.json");
}

TEST(TestHooks, TheOpenerRecordsAndTheOpenerServiceGoesThroughIt) {
  TempDir dir;
  const std::string file = (dir.path / "hooks.json").string();
  std::ofstream(file) << "{}";
  auto hooks = std::make_shared<shell::TestHooks>(file);
  // The opener is global, so the service picks up the recording one without being handed it.
  os::set_opener(shell::make_hook_opener(hooks));
  auto service = shell::opener_service(false);
  testing_support::StateOnlyHandle app;
  shell::Invocation inv{"shell:opener.open_url", "main", {{"url", "https://example.org/docs"}}};
  const auto answer = testing_support::call_operation(app, service, inv);
  // Puts the default opener back before the checks, so that a failing one cannot leave the
  // recording opener installed for later tests.
  os::set_opener(nullptr);
  EXPECT_TRUE(answer.ok) << answer.error;
  // After the reset there must still be an opener to call, and it fails on a path that does not
  // exist. The log keeps its single line, which shows that this call no longer went through the
  // hooks.
  EXPECT_FALSE(os::current_opener()->open_path("/nowhere/at/all", std::nullopt));
  const auto lines = log_lines(hooks->log_path());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            Json({{"operation", "opener.open_url"}, {"arguments", {{"url", "https://example.org/docs"}}}}));
}

TEST(TestHooks, TheOpenerRecordsEveryPathAndFailsOnAMissingOne) {
  TempDir dir;
  const std::string file = (dir.path / "hooks.json").string();
  std::ofstream(file) << "{}";
  auto hooks = std::make_shared<shell::TestHooks>(file);
  auto opener = shell::make_hook_opener(hooks);
  const std::string missing = (dir.path / "not-made").string();
  // A directory and a file both count as existing paths, with or without a named application.
  EXPECT_TRUE(opener->open_path(dir.path.string(), std::nullopt));
  EXPECT_TRUE(opener->open_path(file, std::string("viewer")));
  const std::string error = opener->open_path(missing, std::nullopt).error().text;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_FALSE(opener->open_path(missing, std::string("viewer")));
  const auto lines = log_lines(hooks->log_path());
  // Two of the four calls failed and all four are logged: a request is recorded whether or not its
  // path exists.
  ASSERT_EQ(lines.size(), 4u);
  // A missing application is logged as null, so the key is there in either case.
  EXPECT_EQ(lines[0], Json({{"operation", "opener.open_path"},
                            {"arguments", {{"path", dir.path.string()}, {"app", nullptr}}}}));
  EXPECT_EQ(lines[1]["arguments"]["app"], "viewer");
  EXPECT_EQ(lines[2]["arguments"]["path"], missing);
}

TEST(OpenDialogOptions, ReadAndRefuseMalformedFields) {
  // The directory field is left out on purpose, to show below that it defaults to false.
  auto ok =
      shell::read_open_dialog_options({{"title", "Pick"},
                                       {"multiple", true},
                                       {"filters", {{{"name", "Images"}, {"extensions", {"png", ".JPG"}}}}}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->title, "Pick");
  EXPECT_TRUE(ok->multiple);
  EXPECT_FALSE(ok->directory);
  ASSERT_EQ(ok->filters.size(), 1u);
  // The extensions are kept exactly as given. The leading dot and the capitals are dealt with
  // later, when extension_pattern turns them into a glob.
  EXPECT_EQ(ok->filters[0].extensions, (std::vector<std::string>{"png", ".JPG"}));
  // A null field counts as one that was left out, so it is not refused for having the wrong type.
  EXPECT_TRUE(shell::read_open_dialog_options({{"title", nullptr}, {"filters", nullptr}}).has_value());

  // Each pair holds malformed options and the full text expected for them. The last two differ in
  // depth: one filter lacks its extensions altogether, the other has a list with a number in it.
  const std::vector<std::pair<Json, std::string>> refused = {
      {Json::array(), "dialog options must be an object"},
      {{{"title", 3}}, "title must be a text"},
      {{{"directory", "yes"}}, "directory must be true or false"},
      {{{"filters", "png"}}, "filters must be a list"},
      {{{"filters", {{{"name", "x"}}}}}, "each filter must have a name and a list of extensions"},
      {{{"filters", {{{"name", "x"}, {"extensions", {1}}}}}}, "filter extensions must be texts"},
  };
  for (const auto& [args, text] : refused) {
    auto r = shell::read_open_dialog_options(args);
    ASSERT_FALSE(r.has_value()) << args.dump();
    EXPECT_EQ(r.error().text, text) << args.dump();
  }
}

// Glob matching looks at case, so each letter becomes a set of its two forms: "png" gives
// "[pP][nN][gG]". A leading "." or "*." is dropped before "*." is put in front, so the dot is
// never doubled.
TEST(OpenDialogOptions, ExtensionsMatchInAnyCase) {
  EXPECT_EQ(shell::extension_pattern("png"), "*.[pP][nN][gG]");
  EXPECT_EQ(shell::extension_pattern(".Tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  // A lone star stays as it is. As "*.*" it would miss names without a dot.
  EXPECT_EQ(shell::extension_pattern("*"), "*");
  EXPECT_EQ(shell::extension_pattern("*.fbx"), "*.[fF][bB][xX]");
  // Brackets in an extension must match themselves, so each is wrapped in a set of its own: "["
  // becomes "[[]" and "]" becomes "[]]". The digit has no case and is left alone.
  EXPECT_EQ(shell::extension_pattern("a[1]"), "*.[aA][[]1[]]");
}

TEST(PageAccept, ExtensionsAndTypesAreReadFromTheAttribute) {
  // An item that starts with a dot is an extension and one with a slash is a type. In the second
  // case the spaces are trimmed, ".PDF" keeps its capitals, "Image/PNG" is lowered and merged with
  // "image/png", and the empty item and the lone dot are dropped. "audio" is neither kind, so
  // nothing is left of it.
  struct Case {
    std::string accept;
    std::vector<std::string> extensions, mime_types;
  } cases[] = {
      {"image/*,.pdf,.doc,.docx,.txt,.json,.csv,.xlsx",
       {".pdf", ".doc", ".docx", ".txt", ".json", ".csv", ".xlsx"},
       {"image/*"}},
      {" .PDF , Image/PNG,,image/png, .", {".PDF"}, {"image/png"}},
      {"", {}, {}},
      {"audio", {}, {}},
  };
  for (const Case& c : cases) {
    shell::PageAccept read = shell::read_page_accept(c.accept);
    EXPECT_EQ(read.extensions, c.extensions) << c.accept;
    EXPECT_EQ(read.mime_types, c.mime_types) << c.accept;
  }
}

// The web view says only which MIME types it asks for; the input it opens is the last whose types are
// those (a picture-only input elsewhere on the page is passed over), and its title goes with it.
TEST(PageAccept, TheInputBeingOpenedIsPickedByItsTypes) {
  const std::vector<shell::PageFileInput> inputs{{"image/png,image/jpeg", "Change photo"},
                                                 {"image/*,.pdf,.txt", "Attach files"},
                                                 {"image/png,image/jpeg", ""}};
  const shell::PageAccept files = shell::pick_page_accept(inputs, {"image/*"});
  EXPECT_EQ(files.extensions, (std::vector<std::string>{".pdf", ".txt"}));
  EXPECT_EQ(files.title, "Attach files");
  // Order and case of the types do not matter, so the first and the third input both match. The
  // last one wins, which is why the title is empty and not "Change photo".
  const shell::PageAccept pictures = shell::pick_page_accept(inputs, {"image/jpeg", "IMAGE/PNG"});
  EXPECT_EQ(pictures.extensions, std::vector<std::string>{});
  EXPECT_EQ(pictures.title, "");
  // With no matching input the requested types are kept, so the chooser can still filter by them.
  shell::PageAccept unknown = shell::pick_page_accept(inputs, {"audio/*"});
  EXPECT_EQ(unknown.mime_types, std::vector<std::string>{"audio/*"});
  EXPECT_TRUE(unknown.extensions.empty());
  EXPECT_EQ(unknown.title, "");
  // An input that lists extensions alone has no types, so it is matched by an empty request.
  EXPECT_EQ(shell::pick_page_accept({{".pdf,.txt", "Adjuntar archivos"}}, {}).extensions,
            (std::vector<std::string>{".pdf", ".txt"}));
  // No accept at all: only "All files".
  EXPECT_EQ(shell::page_chooser_filters(shell::pick_page_accept({}, {})).size(), 1u);
}

// Base for the tests that need real GTK widgets. A skip in SetUp keeps the test body from running,
// so the bodies can rely on GTK being initialised.
class ChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
  // Turns the default main loop until the condition holds or the time is up. Running out of time
  // is not reported, so callers must check the outcome themselves.
  static void pump_until(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < end) {
      // The iteration does not block, because a blocking one could sit past the deadline when no
      // event arrives. The 5 ms sleep keeps an idle wait from using a full processor core.
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(5000);
    }
  }
};

TEST_F(ChooserTest, FiltersAndOptionsAreMappedOntoTheChooser) {
  // The two flags are multiple and then directory, so this asks for several files and no folder.
  shell::OpenDialogOptions files{"Pick models", true, false, {{"Models", {"fbx", "obj"}}, {"All", {"*"}}}};
  GtkFileChooserNative* chooser = shell::make_open_chooser(files, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(fc), GTK_FILE_CHOOSER_ACTION_OPEN);
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(fc));
  EXPECT_TRUE(gtk_native_dialog_get_modal(GTK_NATIVE_DIALOG(chooser)));
  EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)), "Pick models");
  // The caller owns the list but not the filters in it, so the list alone is freed, once the names
  // have been copied.
  GSList* filters = gtk_file_chooser_list_filters(fc);
  std::vector<std::string> names;
  for (GSList* f = filters; f; f = f->next)
    names.emplace_back(gtk_file_filter_get_name(GTK_FILE_FILTER(f->data)));
  g_slist_free(filters);
  EXPECT_EQ(names, (std::vector<std::string>{"Models", "All"}));
  g_object_unref(chooser);

  // A folder choice has no use for file filters, so the one given here must not reach the chooser.
  shell::OpenDialogOptions folder{"Choose your project folder", false, true, {{"Ignored", {"png"}}}};
  chooser = shell::make_open_chooser(folder, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  EXPECT_FALSE(gtk_file_chooser_get_select_multiple(GTK_FILE_CHOOSER(chooser)));
  GSList* none = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
  // GLib represents an empty list as a null pointer.
  EXPECT_EQ(none, nullptr);
  g_slist_free(none);
  g_object_unref(chooser);
}

// The attachments' input: every accepted file shows under the first filter, a picture by its type and
// the rest by their extensions in any case; "All files" follows.
TEST_F(ChooserTest, APageChooserShowsTheFilesItsInputAcceptsByExtensionAndType) {
  shell::PageAccept accept = shell::read_page_accept("image/*,.pdf,.doc,.docx,.txt,.json,.csv,.xlsx");
  accept.title = "Adjuntar archivos";
  GtkFileChooserNative* chooser = shell::make_page_chooser(accept, true, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)), "Adjuntar archivos");
  EXPECT_TRUE(gtk_file_chooser_get_select_multiple(fc));
  GSList* filters = gtk_file_chooser_list_filters(fc);
  // This has to stop the test when it fails, because the second element is dereferenced just
  // below.
  ASSERT_EQ(g_slist_length(filters), 2u);
  GtkFileFilter* accepted = GTK_FILE_FILTER(filters->data);
  GtkFileFilter* all = GTK_FILE_FILTER(filters->next->data);
  EXPECT_STREQ(gtk_file_filter_get_name(accepted), "Accepted files");
  EXPECT_STREQ(gtk_file_filter_get_name(all), "All files");
  g_slist_free(filters);
  struct File {
    const char* name;
    const char* type;
    bool accepted;
  } files[] = {{"notes.txt", "text/plain", true},
               {"plan.docx", "application/zip", true},
               {"prices.xlsx", "application/zip", true},
               {"tower.png", "image/png", true},
               {"two-pages.pdf", "application/pdf", true},
               {"REPORT.PDF", "application/octet-stream", true},
               {"run.sh", "application/x-shellscript", false}};
  for (const File& f : files) {
    GtkFileFilterInfo info{};
    // GTK needs to be told which fields of the info are filled in; the name serves the patterns
    // and the type serves the MIME rules.
    info.contains = static_cast<GtkFileFilterFlags>(GTK_FILE_FILTER_DISPLAY_NAME | GTK_FILE_FILTER_MIME_TYPE);
    info.display_name = f.name;
    info.mime_type = f.type;
    EXPECT_EQ(static_cast<bool>(gtk_file_filter_filter(accepted, &info)), f.accepted) << f.name;
    EXPECT_TRUE(gtk_file_filter_filter(all, &info)) << f.name;
  }
  g_object_unref(chooser);
}

// A page's own file input, clicked by its script as the composer's "Attach files" does, in a web view
// with the shell's handler: the chooser gets the input's extensions and types (the web view alone gives
// only "image/*"), and the files chosen reach the page.
TEST_F(ChooserTest, APageFileInputIsAnsweredThroughTheShellsChooser) {
  TempDir dir;
  for (const char* name : {"notes.txt", "plan.docx", "prices.xlsx", "tower.png", "two-pages.pdf"})
    std::ofstream(dir.path / name) << name;
  const fs::path hooks_file = dir.path / "hooks.json";
  // The answer is a list of two paths, and the queue below wraps it in another list. Without the
  // outer one the two paths would be answers to two separate requests.
  const Json chosen = Json::array({(dir.path / "notes.txt").string(), (dir.path / "two-pages.pdf").string()});
  Json queue = Json::object();
  queue["dialog.file_input"] = Json::array({chosen});
  std::ofstream(hooks_file) << queue.dump();
  ::setenv(shell::kTestHooksVariable, hooks_file.c_str(), 1);
  // The hooks are read once for the whole process, so the variable set above has no effect if an
  // earlier test already asked for them.
  if (!shell::active_test_hooks())
    GTEST_SKIP() << "the test hooks were read before this test or are not built in";

  // An offscreen window lets the web view be shown and run without anything appearing on the
  // desktop.
  GtkWidget* window = gtk_offscreen_window_new();
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  gtk_widget_show_all(window);
  // Installed before the page loads, so the handler is in place by the time the script clicks its
  // input.
  shell::gtk::install_page_file_chooser(view);
  // The input in the markup accepts only "image/png" and is there to be passed over. The page
  // reports through its title: "ready" once the script has run, then the chosen names joined by
  // "|", or "cancelled".
  webkit_web_view_load_html(view, R"(<!doctype html><body><input type="file" accept="image/png">
    <script>
      function pick() {
        const input = document.createElement("input");
        input.type = "file";
        input.multiple = true;
        input.accept = "image/*,.pdf,.doc,.docx,.txt,.json,.csv,.xlsx";
        input.dataset.chooserTitle = "Attach files";
        input.hidden = true;
        input.addEventListener("change", () => (document.title = Array.from(input.files, (f) => f.name).join("|")));
        input.addEventListener("cancel", () => (document.title = "cancelled"));
        document.body.appendChild(input);
        input.click();
      }
      document.title = "ready";
    </script></body>)",
                            "http://page.invalid/");
  // The web view has no title at first and returns null, which cannot be made into a string.
  auto title = [&] {
    return std::string(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : "");
  };
  // Not "no longer loading": on a busy machine that holds before the load has even begun, and pick()
  // would then run in the empty page that precedes it.
  pump_until([&] { return title() == "ready"; }, 30000);
  // The call returns at once and no callback is given, so its effect is seen only through the
  // title. The length of -1 says that the script ends at its null character.
  webkit_web_view_evaluate_javascript(view, "pick()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  // Waits for any change, so a cancelled choice fails the next check at once and does not use up
  // the 30 seconds.
  pump_until([&] { return title() != "ready"; }, 30000);
  EXPECT_EQ(title(), "notes.txt|two-pages.pdf");

  Json asked;
  // The log lies beside the hooks file with ".log" added. If no record matches, asked stays null
  // and the assertion below stops the test.
  for (const Json& record : log_lines(hooks_file.string() + ".log"))
    if (record["operation"] == "dialog.file_input") asked = record["arguments"];
  ASSERT_TRUE(asked.is_object()) << "the chooser was never asked for";
  EXPECT_EQ(asked["multiple"], true);
  EXPECT_EQ(asked["title"], "Attach files");
  ASSERT_EQ(asked["filters"].size(), 2u);
  const Json& accepted = asked["filters"][0];
  EXPECT_EQ(accepted["mime_types"], Json::array({"image/*"}));
  // "tower.png" is left out because it is accepted by its type and no pattern has to match it. The
  // others must each fit at least one pattern, tried here as shell globs.
  for (const char* name : {"notes.txt", "plan.docx", "prices.xlsx", "two-pages.pdf"}) {
    bool shown = false;
    for (const Json& p : accepted["patterns"])
      shown = shown || ::fnmatch(p.get<std::string>().c_str(), name, 0) == 0;
    EXPECT_TRUE(shown) << name;
  }
  // Destroying the window also destroys the web view inside it.
  gtk_widget_destroy(window);
  ::unsetenv(shell::kTestHooksVariable);
}

TEST(SaveDialogOptions, ReadAndRefuseMalformedFields) {
  // The defaultPath key of the page's options arrives as default_path. The file does not have to
  // exist for the options to be read.
  auto ok = shell::read_save_dialog_options({{"title", "Save image"},
                                             {"defaultPath", "/home/ana/Downloads/a.png"},
                                             {"filters", {{{"name", "PNG"}, {"extensions", {"png"}}}}}});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->title, "Save image");
  EXPECT_EQ(ok->default_path, "/home/ana/Downloads/a.png");
  ASSERT_EQ(ok->filters.size(), 1u);
  EXPECT_EQ(ok->filters[0].name, "PNG");
  EXPECT_TRUE(shell::read_save_dialog_options({{"defaultPath", nullptr}}).has_value());
  // The last case is the reverse of the one for opening: this filter has extensions but no name,
  // and the refusal has the same text.
  const std::vector<std::pair<Json, std::string>> refused = {
      {Json("x"), "dialog options must be an object"},
      {{{"defaultPath", 7}}, "defaultPath must be a text"},
      {{{"filters", {{{"extensions", {"png"}}}}}}, "each filter must have a name and a list of extensions"},
  };
  for (const auto& [args, text] : refused) {
    auto r = shell::read_save_dialog_options(args);
    ASSERT_FALSE(r.has_value()) << args.dump();
    EXPECT_EQ(r.error().text, text) << args.dump();
  }
}

// GTK returns a newly allocated string, so it is copied and freed here. A null name becomes an
// empty string.
std::string chooser_name(GtkFileChooser* fc) {
  char* name = gtk_file_chooser_get_current_name(fc);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

TEST_F(ChooserTest, ASaveChooserSuggestsTheFolderAndNameAndAsksBeforeReplacing) {
  TempDir dir;
  const std::string suggested = (dir.path / "norwenthal-7.png").string();
  // The folder exists and the file does not, so the path can be split into a folder to open and a
  // name to suggest.
  GtkFileChooserNative* chooser =
      shell::make_save_chooser({"Save image", suggested, {{"PNG", {"png"}}}}, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  EXPECT_EQ(gtk_file_chooser_get_action(fc), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(gtk_file_chooser_get_do_overwrite_confirmation(fc));
  EXPECT_STREQ(gtk_native_dialog_get_title(GTK_NATIVE_DIALOG(chooser)), "Save image");
  EXPECT_EQ(chooser_name(fc), "norwenthal-7.png");
  // The chooser opens its folder as the main loop runs.
  std::string folder;
  // Each try stores what it found in folder, so the check below sees the last value even if the
  // time ran out.
  pump_until(
      [&] {
        char* f = gtk_file_chooser_get_current_folder(fc);
        folder = f ? f : "";
        g_free(f);
        return !folder.empty();
      },
      3000);
  EXPECT_EQ(folder, dir.path.string());
  GSList* filters = gtk_file_chooser_list_filters(fc);
  EXPECT_EQ(g_slist_length(filters), 1u);
  g_slist_free(filters);
  g_object_unref(chooser);

  // A bare name, a backslash path and a folder that is not there only fill in the name.
  for (const std::string& path : {std::string("report.md"), std::string("C:\\Users\\ana\\report.md"),
                                  (dir.path / "missing" / "report.md").string()}) {
    // The backslash path shows that both kinds of separator end a folder name:
    // "C:\Users\ana\report.md" leaves "report.md" even on a system where a backslash may be part
    // of a name.
    chooser = shell::make_save_chooser({"", path, {}}, nullptr);
    EXPECT_EQ(chooser_name(GTK_FILE_CHOOSER(chooser)), "report.md") << path;
    g_object_unref(chooser);
  }
}

// Looks for the chooser's window by its title, since the native chooser object is not a window
// itself. Hidden windows and those without a title are passed over. The pointer returned is
// borrowed, and it is null while no such window is visible.
GtkWindow* find_dialog(const char* title) {
  GList* tops = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* t = tops; t; t = t->next) {
    GtkWindow* w = GTK_WINDOW(t->data);
    const char* wt = gtk_window_get_title(w);
    if (wt && std::string(wt) == title && gtk_widget_get_visible(GTK_WIDGET(w))) found = w;
  }
  g_list_free(tops);
  return found;
}

TEST_F(ChooserTest, ARealChooserOpensAndEscapeAnswersNull) {
  shell::OpenDialogOptions options{"Choose your project folder", false, true, {}};
  GtkFileChooserNative* chooser = shell::make_open_chooser(options, nullptr);
  // The optional keeps "no answer yet" apart from an answer that is null, which is what a
  // cancelled chooser gives.
  std::optional<Json> answer;
  shell::run_open_chooser(chooser, false, [&](Json a) { answer = std::move(a); });
  GtkWindow* dialog = nullptr;
  // Waits until the window is mapped and not merely created, because both the picture and the
  // keyboard focus need it on screen.
  pump_until([&] {
    dialog = find_dialog("Choose your project folder");
    return dialog && gtk_widget_get_mapped(GTK_WIDGET(dialog));
  });
  ASSERT_NE(dialog, nullptr) << "the chooser did not open";
  // The condition is never true, so this simply runs the loop for 300 ms and gives the dialog time
  // to draw its contents.
  pump_until([] { return false; }, 300);

  // A picture of the open chooser, for a person to look at.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(dialog));
  GdkPixbuf* shot =
      gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
  ASSERT_NE(shot, nullptr);
  // An unset or empty variable falls back to the temporary directory.
  const char* out = std::getenv("CORVANTIS_SCREENSHOT_DIR");
  const fs::path png = fs::path(out && *out ? out : fs::temp_directory_path().string()) / "open-dialog.png";
  EXPECT_TRUE(gdk_pixbuf_save(shot, png.c_str(), "png", nullptr, nullptr));
  g_object_unref(shot);

  // A real key press through the X server, as a user's would arrive; the loop keeps running meanwhile.
  const std::string xid = std::to_string(gdk_x11_window_get_xid(gdk));
  // The focus is moved first, and "--sync" waits until that has happened; otherwise Escape could
  // go to another window. The list ends with a null pointer, and the casts are there because GLib
  // takes the arguments as non-const strings.
  gchar* argv[] = {const_cast<gchar*>("xdotool"),
                   const_cast<gchar*>("windowfocus"),
                   const_cast<gchar*>("--sync"),
                   const_cast<gchar*>(xid.c_str()),
                   const_cast<gchar*>("key"),
                   const_cast<gchar*>("Escape"),
                   nullptr};
  GPid pid = 0;
  GError* error = nullptr;
  // Started without waiting for it to end: the dialog can handle the key only while this thread
  // turns the main loop.
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &pid, &error))
      << (error ? error->message : "xdotool did not start");
  g_spawn_close_pid(pid);
  // The key press, the closing of the dialog and the callback all take place inside this loop.
  pump_until([&] { return answer.has_value(); });
  ASSERT_TRUE(answer.has_value()) << "Escape gave no answer";
  EXPECT_EQ(*answer, Json(nullptr));
}

}  // namespace
}  // namespace corvantis
