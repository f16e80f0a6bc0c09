#pragma once
// The native open dialog: a GTK file chooser (the desktop's own, through the portal where there is one),
// modal over the calling window. It answers the chosen path, a list of paths when several may be chosen,
// or null when the user cancelled.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "shell/json.h"

namespace corvantis::shell {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct OpenDialogOptions {
  std::string title;
  bool multiple = false;
  bool directory = false;
  std::vector<DialogFilter> filters;
};

struct SaveDialogOptions {
  std::string title;
  // The suggested file: its folder opens and its name is filled in; a bare name only fills in the name.
  std::string default_path;
  std::vector<DialogFilter> filters;
};

// Reads {title, multiple, directory, filters [{name, extensions}]}; a missing or null field takes its
// default.
Result<OpenDialogOptions> read_open_dialog_options(const Json& args);
// Reads {title, defaultPath, filters [{name, extensions}]} in the same way.
Result<SaveDialogOptions> read_save_dialog_options(const Json& args);
// The glob that matches an extension in any letter case ("png" → "*.[pP][nN][gG]"); "*" matches every file.
std::string extension_pattern(std::string extension);
// A chooser set up from the options, modal and transient for `parent` when there is one; not shown yet.
GtkFileChooserNative* make_open_chooser(const OpenDialogOptions& options, GtkWindow* parent);
// A save chooser that asks before replacing a file, modal and transient for `parent` when there is one.
GtkFileChooserNative* make_save_chooser(const SaveDialogOptions& options, GtkWindow* parent);
// What a page's file input accepts, read from its accept attribute ("image/*,.pdf"): extensions and MIME
// types. The web view hands the shell the MIME types alone, so extensions come from the attribute itself.
struct PageAccept {
  std::vector<std::string> extensions;
  std::vector<std::string> mime_types;
  // The chooser's title: what the input is for, in the page's language; empty leaves the toolkit's own.
  std::string title;
};
PageAccept read_page_accept(const std::string& accept);
// A file input of the page: its accept attribute and the chooser title it asks for (its
// data-chooser-title attribute).
struct PageFileInput {
  std::string accept;
  std::string title;
};
// Of the page's file inputs in document order, the one the web view asks a file for: the last whose MIME
// types are the ones asked for (a new input goes last). With none, what was asked, without a title.
PageAccept pick_page_accept(const std::vector<PageFileInput>& inputs,
                            const std::vector<std::string>& requested);
// The filters of a page's chooser as the test hooks see them: the accepted files first, when the input
// names any, then "All files".
Json page_chooser_filters(const PageAccept& accept);
// A chooser for a page's file input with those filters and its title, modal and transient for `parent` when
// there is one.
GtkFileChooserNative* make_page_chooser(const PageAccept& accept, bool multiple, GtkWindow* parent);
// Shows the chooser and calls `answered` once, on the main thread, with the answer; the chooser is freed
// afterwards.
void run_open_chooser(GtkFileChooserNative* chooser, bool multiple, std::function<void(Json)> answered);

}  // namespace corvantis::shell
