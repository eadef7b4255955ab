/*
 * Registers the open_url command and adds a page script that sends outward links to it. On a plain
 * left click (no meta or alt, not already handled) of an anchor with target "_blank", or with ctrl
 * or shift held, the script resolves the href against the document base. It keeps only http,
 * https, mailto and tel links, cancels the navigation and invokes open_url. The command asks the
 * UrlGrant which URL it may open and passes that to the desktop's URI handler, parented to the
 * front window.
 */
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "service_args.hpp"
#include "services.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {
namespace {

// Links that leave the document go to the system browser: with target
// "_blank", or clicked with ctrl or shift. The opener itself decides what is
// granted.
constexpr const char* kLinkPageScript = R"js(
(() => {
  'use strict';
  const schemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  document.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    let element = event.target;
    if (element && !(element instanceof Element)) element = element.parentElement;
    const link = element ? element.closest('a') : null;
    if (!link) return;
    const href = link.getAttribute('href');
    if (href === null || href === '') return;
    if (link.getAttribute('target') !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(href, document.baseURI);
    } catch {
      return;
    }
    if (!schemes.has(url.protocol)) return;
    event.preventDefault();
    window.folioloomHost.invoke('open_url', { url: url.href }).catch(() => {});
  });
})();
)js";

}  // namespace

void registerUrlOpenerService(CommandRouter& router, PageScripts& scripts, const permissions::UrlGrant& grant,
                              const WindowRegistry& windows) {
    router.addSync("open_url", [&grant, &windows](const Json& args) -> Json {
        const std::string url = requireString(args, "url", "open_url");
        // Only the string returned by granted() is opened, never the raw argument. A URL with no
        // grant fails as "not-allowed".
        const std::optional<std::string> granted = grant.granted(url);
        if (!granted) throw workspace::WorkspaceError("not-allowed", "command `open_url` is not allowed for " + url);
        g_autoptr(GError) error = nullptr;
        if (!gtk_show_uri_on_window(windows.frontWindow(), granted->c_str(), GDK_CURRENT_TIME, &error)) {
            // A failed launch reaches the page as the GError's message.
            throw workspace::WorkspaceError(error->message);
        }
        return nullptr;
    });
    scripts.add(kLinkPageScript);
}

}  // namespace folioloom::app
