#pragma once
// Tray icons of the GTK backend.
#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/builder.h"

namespace corvantis::shell::gtk {

// A tray icon on the GTK status-icon API: unlike the indicator API it reports clicks, so a left click
// can bring the main window back while the menu stays on the right button.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
struct TrayEntry {
  AppHandle* app = nullptr;
  TrayIconConfig config;
  GtkStatusIcon* icon = nullptr;
  GtkWidget* menu = nullptr;
  std::vector<std::pair<GtkWidget*, std::string>> items;

  ~TrayEntry() {
    if (icon) {
      g_signal_handlers_disconnect_by_data(icon, this);
      gtk_status_icon_set_visible(icon, FALSE);
      g_object_unref(icon);
    }
    if (menu) {
      for (auto& [item, id] : items) g_signal_handlers_disconnect_by_data(item, this);
      gtk_widget_destroy(menu);
      g_object_unref(menu);
    }
  }

  void deliver(const TrayEvent& event) {
    auto handler = config.on_event;  // the handler may remove this icon
    if (handler) handler(*app, event);
  }

  static TrayEvent::Button button_of(guint button) {
    return button == 1   ? TrayEvent::Button::Left
           : button == 3 ? TrayEvent::Button::Right
           : button == 2 ? TrayEvent::Button::Middle
                         : TrayEvent::Button::Other;
  }

  static gboolean on_press(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    auto* entry = static_cast<TrayEntry*>(self);
    bool left = event->button == 1, show_menu = left && entry->config.menu_on_left_click;
    TrayEvent e{event->type == GDK_2BUTTON_PRESS ? TrayEvent::Kind::DoubleClick : TrayEvent::Kind::Click,
                button_of(event->button), TrayEvent::ButtonState::Down};
    if (event->type == GDK_BUTTON_PRESS || event->type == GDK_2BUTTON_PRESS) entry->deliver(e);
    if (show_menu) {
      entry->popup(event->button, event->time);
      return TRUE;
    }
    // The left button acts on its release (below); GTK's own activation on the press stays out.
    return left ? TRUE : FALSE;
  }

  static gboolean on_release(GtkStatusIcon*, GdkEventButton* event, gpointer self) {
    static_cast<TrayEntry*>(self)->deliver(
        TrayEvent{TrayEvent::Kind::Click, button_of(event->button), TrayEvent::ButtonState::Up});
    return FALSE;
  }

  static void on_popup_menu(GtkStatusIcon*, guint button, guint time, gpointer self) {
    static_cast<TrayEntry*>(self)->popup(button, time);
  }

  static void on_item(GtkMenuItem* item, gpointer self) {
    auto* entry = static_cast<TrayEntry*>(self);
    for (auto& [widget, id] : entry->items) {
      if (widget != GTK_WIDGET(item)) continue;
      auto handler = entry->config.on_menu;
      std::string chosen = id;
      if (handler) handler(*entry->app, chosen);
      return;
    }
  }

  void popup(guint button, guint time) {
    gtk_menu_popup(GTK_MENU(menu), nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  }
};
G_GNUC_END_IGNORE_DEPRECATIONS

// The application's icons by id, for the tray probes of tests.
class TrayHost {
 public:
  virtual TrayEntry* tray(std::string_view id) = 0;

 protected:
  ~TrayHost() = default;
};

// Makes the icon with its menu and keeps it under its id; the error text when it cannot.
Result<void> add_tray_entry(AppHandle& app, const Context& context, TrayIconConfig config,
                            std::map<std::string, std::unique_ptr<TrayEntry>>& trays);

}  // namespace corvantis::shell::gtk
