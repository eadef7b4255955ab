#include <glib.h>

#include "app_identity.hpp"
#include "automation_mode.hpp"
#include "services.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {

void registerAppInfoService(CommandRouter& router, const HostState& state) {
    // The computer's name lets a workspace kept in step by a sync program tell which
    // computer holds it open, as the writer knows the computer.
    router.addSync("app_info", [](const Json&) {
        static const std::string computer = workspace::computerName(workspace::processEnvironment(), g_get_host_name());
        return Json{{"name", kProductName}, {"version", kVersion}, {"identifier", kApplicationId}, {"computer", computer}};
    });
    router.addSync("app_data_dir", [&state](const Json&) -> Json {
        if (!state.dataDirectory) throw workspace::WorkspaceError("the application data directory is not known");
        return state.dataDirectory->string();
    });
}

}  // namespace folioloom::app
