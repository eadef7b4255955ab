#include "main_window.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <exception>
#include <string>
#include <vector>

#include "app_identity.hpp"
#include "asset_lookup.hpp"
#include "close_guard.hpp"
#include "glib_ptr.hpp"

namespace folioloom::app {
namespace {

void onViewClose(WebKitWebView* view, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(toplevel)) gtk_widget_destroy(toplevel);
}

}  // namespace

void setWindowIcons(const assets::AssetTable& icons) {
    // Every size up to 256 of the icon theme's, so that the window list, the task switcher
    // and the title bar each take a sharp one (512 would only make the property large).
    std::vector<GObjectPtr<GdkPixbuf>> pixbufs;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string path =
            "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + kDesktopIcon + ".png";
        const assets::AssetEntry* entry = assets::findAsset(icons, path);
        if (entry == nullptr) continue;
        std::string bytes;
        try {
            bytes = assets::decompressAsset(icons, *entry);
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
        if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) pixbufs.push_back(retain(pixbuf));
    }
    GList* list = nullptr;
    for (auto it = pixbufs.rbegin(); it != pixbufs.rend(); ++it) list = g_list_prepend(list, it->get());
    gtk_window_set_default_icon_list(list);  // takes references of its own
    g_list_free(list);
}

void bringWindowForward(GtkWindow* window, const std::string& startupId) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    if (!startupId.empty()) {
        // As a desktop's own single-window programs do: the launcher's id carries the time
        // of the writer's click, which lets the window take the focus, and ends the launch
        // feedback the launcher shows for the start that opened nothing.
#ifdef GDK_WINDOWING_X11
        if (GDK_IS_X11_DISPLAY(display)) gdk_x11_display_set_startup_notification_id(display, startupId.c_str());
#endif
#ifdef GDK_WINDOWING_WAYLAND
        if (GDK_IS_WAYLAND_DISPLAY(display)) gdk_wayland_display_set_startup_notification_id(display, startupId.c_str());
#endif
        gtk_window_present(window);
        gdk_display_notify_startup_complete(display, startupId.c_str());
        return;
    }
#ifdef GDK_WINDOWING_X11
    // Started from a terminal there is no launcher's time: the start itself was the
    // writer's act, so the window comes forward at the display's time of now.
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
    if (GDK_IS_X11_DISPLAY(display) && surface != nullptr) {
        gtk_window_present_with_time(window, gdk_x11_get_server_time(surface));
        return;
    }
#endif
    gtk_window_present(window);
}

GtkWindow* openHostWindow(WebKitWebView* view, const WindowConfig& config, WindowRegistry& windows) {
    GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_set_name(GTK_WIDGET(window), config.label);
    gtk_window_set_title(window, config.title);
    gtk_window_set_default_size(window, config.width, config.height);
    gtk_window_set_resizable(window, config.resizable);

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
