#include "main_window.hpp"

#include <exception>
#include <string>

#include "asset_lookup.hpp"
#include "close_guard.hpp"
#include "glib_ptr.hpp"

namespace folioloom::app {
namespace {

GObjectPtr<GdkPixbuf> loadIcon(const assets::AssetTable& table) {
    for (const char* path : {"/icon-192.png", "/favicon.svg"}) {
        const assets::AssetEntry* entry = assets::findAsset(table, path);
        if (entry == nullptr) continue;
        std::string bytes;
        try {
            bytes = assets::decompressAsset(table, *entry);
        } catch (const std::exception&) {
            continue;
        }
        g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new();
        const bool loaded =
            gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr);
        if (!loaded) {
            gdk_pixbuf_loader_close(loader, nullptr);
            continue;
        }
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) return retain(pixbuf);
    }
    return nullptr;
}

void onViewClose(WebKitWebView* view, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(toplevel)) gtk_widget_destroy(toplevel);
}

}  // namespace

GtkWindow* openHostWindow(WebKitWebView* view, const WindowConfig& config, const assets::AssetTable& assets,
                          WindowRegistry& windows) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(window), config.label);
    gtk_window_set_title(window, config.title);
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_window_set_resizable(window, config.resizable);
    if (GObjectPtr<GdkPixbuf> icon = loadIcon(assets)) gtk_window_set_icon(window, icon.get());

    // The minimum applies to the web view, so that it is the inner size of the window.
    gtk_widget_set_size_request(GTK_WIDGET(view), config.minWidth, config.minHeight);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "close", G_CALLBACK(onViewClose), nullptr);

    guardWindowClose(window, view);
    windows.track(window);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
    gtk_widget_grab_focus(GTK_WIDGET(view));
    return window;
}

}  // namespace folioloom::app
