#include "shell/gtk/gtk_tray.h"

#include "shell/gtk/gtk_app.h"

namespace corvantis::shell::gtk {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
Result<void> add_tray_entry(AppHandle& app, const Context& context, TrayIconConfig config,
                            std::map<std::string, std::unique_ptr<TrayEntry>>& trays) {
  if (config.id.empty()) return fail("a tray icon needs an id");
  if (trays.count(config.id)) return fail("a tray icon with the id " + config.id + " already exists");
  auto entry = std::make_unique<TrayEntry>();
  entry->app = &app;
  entry->menu = gtk_menu_new();
  g_object_ref_sink(entry->menu);
  for (const auto& item : config.menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    if (!widget) return fail("could not make the menu item " + item.id);
    gtk_widget_set_sensitive(widget, item.enabled);
    gtk_menu_shell_append(GTK_MENU_SHELL(entry->menu), widget);
    g_signal_connect(widget, "activate", G_CALLBACK(&TrayEntry::on_item), entry.get());
    entry->items.emplace_back(widget, item.id);
  }
  gtk_widget_show_all(entry->menu);
  entry->icon = gtk_status_icon_new();
  if (!entry->icon) return fail("could not make the tray icon");
  if (config.use_default_window_icon && !context.default_icon_rgba.empty() && context.default_icon_size > 0) {
    int n = context.default_icon_size;
    GdkPixbuf* image = gdk_pixbuf_new_from_data(context.default_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                n, n, n * 4, nullptr, nullptr);
    gtk_status_icon_set_from_pixbuf(entry->icon, image);
    g_object_unref(image);
  }
  gtk_status_icon_set_tooltip_text(entry->icon, config.tooltip.c_str());
  gtk_status_icon_set_title(entry->icon, config.tooltip.c_str());
  g_signal_connect(entry->icon, "button-press-event", G_CALLBACK(&TrayEntry::on_press), entry.get());
  g_signal_connect(entry->icon, "button-release-event", G_CALLBACK(&TrayEntry::on_release), entry.get());
  g_signal_connect(entry->icon, "popup-menu", G_CALLBACK(&TrayEntry::on_popup_menu), entry.get());
  entry->config = std::move(config);
  gtk_status_icon_set_visible(entry->icon, TRUE);
  std::string id = entry->config.id;
  trays[id] = std::move(entry);
  return {};
}
G_GNUC_END_IGNORE_DEPRECATIONS

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
TrayProbe probe_tray(AppHandle& app, std::string_view id) {
  TrayProbe probe;
  auto* gtk = dynamic_cast<TrayHost*>(&app);
  auto* entry = gtk ? gtk->tray(id) : nullptr;
  if (!entry) return probe;
  probe.exists = true;
  gchar* tip = gtk_status_icon_get_tooltip_text(entry->icon);
  probe.tooltip = tip ? tip : "";
  g_free(tip);
  for (auto& [widget, item_id] : entry->items)
    probe.items.push_back(gtk_menu_item_get_label(GTK_MENU_ITEM(widget)));
  probe.menu_visible = gtk_widget_get_mapped(entry->menu);
  probe.has_image = gtk_status_icon_get_storage_type(entry->icon) == GTK_IMAGE_PIXBUF;
  return probe;
}

bool press_tray_button(AppHandle& app, std::string_view id, int button, TrayPress press) {
  auto* gtk = dynamic_cast<TrayHost*>(&app);
  auto* entry = gtk ? gtk->tray(id) : nullptr;
  if (!entry) return false;
  GdkEventType type = press == TrayPress::Release  ? GDK_BUTTON_RELEASE
                      : press == TrayPress::Double ? GDK_2BUTTON_PRESS
                                                   : GDK_BUTTON_PRESS;
  GdkEvent* event = gdk_event_new(type);
  event->button.button = static_cast<guint>(button);
  event->button.time = GDK_CURRENT_TIME;
  gboolean handled = FALSE;
  GtkStatusIcon* icon = GTK_STATUS_ICON(g_object_ref(entry->icon));
  g_signal_emit_by_name(icon, type == GDK_BUTTON_RELEASE ? "button-release-event" : "button-press-event",
                        event, &handled);
  g_object_unref(icon);
  gdk_event_free(event);
  return true;
}
G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace corvantis::shell::gtk
