#include "service_args.hpp"
#include "services.hpp"

namespace folioloom::app {

void registerPresenceService(CommandRouter& router, WorkspacePresence& presence) {
    // The page names the folder once it holds its lock, and "" when it lets it go. Whether a
    // socket could be made only decides if a second start finds this window; the page goes on either way.
    router.addSync("window_holds_workspace", [&presence](const Json& args) -> Json {
        return presence.hold(requireString(args, "root", "window_holds_workspace"));
    });
}

}  // namespace folioloom::app
