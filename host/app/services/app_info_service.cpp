#include "app_identity.hpp"
#include "services.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {

void registerAppInfoService(CommandRouter& router, const HostState& state) {
    router.addSync("app_info", [](const Json&) {
        return Json{{"name", kProductName}, {"version", kVersion}, {"identifier", kApplicationId}};
    });
    router.addSync("app_data_dir", [&state](const Json&) -> Json {
        if (!state.dataDirectory) throw workspace::WorkspaceError("the application data directory is not known");
        return state.dataDirectory->string();
    });
}

}  // namespace folioloom::app
