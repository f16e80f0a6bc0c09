#include "shell/services/open_dialog.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvantis::shell {

namespace {

Result<std::string> text_field(const Json& args, const char* key) {
  if (!args.contains(key) || args[key].is_null()) return std::string{};
  if (!args[key].is_string()) return fail(std::string(key) + " must be a text");
  return args[key].get<std::string>();
}

Result<bool> flag_field(const Json& args, const char* key) {
  if (!args.contains(key) || args[key].is_null()) return false;
  if (!args[key].is_boolean()) return fail(std::string(key) + " must be true or false");
  return args[key].get<bool>();
}

std::string take_filename(char* name) {
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

Result<std::vector<DialogFilter>> read_filters(const Json& args) {
  std::vector<DialogFilter> filters;
  if (!args.contains("filters") || args["filters"].is_null()) return filters;
  if (!args["filters"].is_array()) return fail("filters must be a list");
  for (const Json& f : args["filters"]) {
    if (!f.is_object() || !f.contains("name") || !f["name"].is_string() || !f.contains("extensions") ||
        !f["extensions"].is_array())
      return fail("each filter must have a name and a list of extensions");
    DialogFilter filter{f["name"].get<std::string>(), {}};
    for (const Json& e : f["extensions"]) {
      if (!e.is_string()) return fail("filter extensions must be texts");
      filter.extensions.push_back(e.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

void add_filters(GtkFileChooser* fc, const std::vector<DialogFilter>& filters) {
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& e : f.extensions)
      gtk_file_filter_add_pattern(filter, extension_pattern(e).c_str());
    gtk_file_chooser_add_filter(fc, filter);
  }
}

}  // namespace

Result<OpenDialogOptions> read_open_dialog_options(const Json& args) {
  OpenDialogOptions options;
  if (!args.is_object()) return fail("dialog options must be an object");
  auto title = text_field(args, "title");
  if (!title) return Failure{title.error()};
  options.title = *title;
  auto multiple = flag_field(args, "multiple");
  if (!multiple) return Failure{multiple.error()};
  options.multiple = *multiple;
  auto directory = flag_field(args, "directory");
  if (!directory) return Failure{directory.error()};
  options.directory = *directory;
  auto filters = read_filters(args);
  if (!filters) return Failure{filters.error()};
  options.filters = std::move(*filters);
  return options;
}

std::string extension_pattern(std::string extension) {
  while (!extension.empty() && (extension.front() == '.' || extension.front() == '*')) extension.erase(0, 1);
  if (extension.empty()) return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u) && u < 0x80) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '[' || c == ']' || c == '?' || c == '*' || c == '\\') {
      // Glob characters in a name stand for themselves.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

GtkFileChooserNative* make_open_chooser(const OpenDialogOptions& options, GtkWindow* parent) {
  const GtkFileChooserAction action =
      options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      options.title.empty() ? nullptr : options.title.c_str(), parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, options.multiple);
  gtk_file_chooser_set_local_only(fc, TRUE);
  if (!options.directory) add_filters(fc, options.filters);
  return chooser;
}

PageAccept read_page_accept(const std::string& accept) {
  PageAccept out;
  std::size_t start = 0;
  while (start <= accept.size()) {
    std::size_t comma = accept.find(',', start);
    if (comma == std::string::npos) comma = accept.size();
    std::string token = accept.substr(start, comma - start);
    start = comma + 1;
    const auto first = token.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    token = token.substr(first, token.find_last_not_of(" \t") - first + 1);
    std::vector<std::string>& into = token.front() == '.' ? out.extensions : out.mime_types;
    if (token.front() != '.')
      for (char& c : token) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (token == "." || (token.front() != '.' && token.find('/') == std::string::npos)) continue;
    if (std::find(into.begin(), into.end(), token) == into.end()) into.push_back(token);
  }
  return out;
}

PageAccept pick_page_accept(const std::vector<PageFileInput>& inputs,
                            const std::vector<std::string>& requested) {
  std::vector<std::string> asked;
  for (std::string type : requested) {
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (std::find(asked.begin(), asked.end(), type) == asked.end()) asked.push_back(type);
  }
  std::sort(asked.begin(), asked.end());
  for (auto it = inputs.rbegin(); it != inputs.rend(); ++it) {
    PageAccept candidate = read_page_accept(it->accept);
    std::vector<std::string> types = candidate.mime_types;
    std::sort(types.begin(), types.end());
    if (types == asked && !(types.empty() && candidate.extensions.empty())) {
      candidate.title = it->title;
      return candidate;
    }
  }
  return PageAccept{{}, asked, {}};
}

Json page_chooser_filters(const PageAccept& accept) {
  Json filters = Json::array();
  if (!accept.extensions.empty() || !accept.mime_types.empty()) {
    Json patterns = Json::array();
    for (const std::string& e : accept.extensions) patterns.push_back(extension_pattern(e));
    filters.push_back(
        Json{{"name", "Accepted files"}, {"patterns", patterns}, {"mime_types", accept.mime_types}});
  }
  filters.push_back(
      Json{{"name", "All files"}, {"patterns", Json::array({"*"})}, {"mime_types", Json::array()}});
  return filters;
}

GtkFileChooserNative* make_page_chooser(const PageAccept& accept, bool multiple, GtkWindow* parent) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(accept.title.empty() ? nullptr : accept.title.c_str(), parent,
                                  GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, multiple);
  gtk_file_chooser_set_local_only(fc, TRUE);
  for (const Json& f : page_chooser_filters(accept)) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f["name"].get<std::string>().c_str());
    for (const Json& p : f["patterns"]) gtk_file_filter_add_pattern(filter, p.get<std::string>().c_str());
    for (const Json& m : f["mime_types"]) gtk_file_filter_add_mime_type(filter, m.get<std::string>().c_str());
    gtk_file_chooser_add_filter(fc, filter);
  }
  return chooser;
}

Result<SaveDialogOptions> read_save_dialog_options(const Json& args) {
  SaveDialogOptions options;
  if (!args.is_object()) return fail("dialog options must be an object");
  auto title = text_field(args, "title");
  if (!title) return Failure{title.error()};
  options.title = *title;
  auto path = text_field(args, "defaultPath");
  if (!path) return Failure{path.error()};
  options.default_path = *path;
  auto filters = read_filters(args);
  if (!filters) return Failure{filters.error()};
  options.filters = std::move(*filters);
  return options;
}

GtkFileChooserNative* make_save_chooser(const SaveDialogOptions& options, GtkWindow* parent) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(options.title.empty() ? nullptr : options.title.c_str(), parent,
                                  GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_local_only(fc, TRUE);
  gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  add_filters(fc, options.filters);
  if (!options.default_path.empty()) {
    // A suggestion made with backslashes (C:\Users\ana\a.png) splits there too.
    const auto cut = options.default_path.find_last_of("/\\");
    const std::string name =
        cut == std::string::npos ? options.default_path : options.default_path.substr(cut + 1);
    if (cut != std::string::npos && cut > 0) {
      const std::string folder = options.default_path.substr(0, cut);
      if (g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR))
        gtk_file_chooser_set_current_folder(fc, folder.c_str());
    }
    if (!name.empty()) gtk_file_chooser_set_current_name(fc, name.c_str());
  }
  return chooser;
}

namespace {

struct Pending {
  bool multiple;
  std::function<void(Json)> answered;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GtkFileChooser* fc = GTK_FILE_CHOOSER(dialog);
  Json answer = nullptr;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (pending->multiple) {
      answer = Json::array();
      GSList* names = gtk_file_chooser_get_filenames(fc);
      for (GSList* n = names; n; n = n->next) answer.push_back(take_filename(static_cast<char*>(n->data)));
      g_slist_free(names);
      if (answer.empty()) answer = nullptr;
    } else {
      std::string name = take_filename(gtk_file_chooser_get_filename(fc));
      if (!name.empty()) answer = name;
    }
  }
  g_signal_handlers_disconnect_by_data(dialog, data);
  pending->answered(std::move(answer));
  g_object_unref(dialog);
}

}  // namespace

void run_open_chooser(GtkFileChooserNative* chooser, bool multiple, std::function<void(Json)> answered) {
  auto* pending = new Pending{multiple, std::move(answered)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace corvantis::shell
