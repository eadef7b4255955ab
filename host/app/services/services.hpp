#pragma once

#include "command_router.hpp"
#include "host_state.hpp"
#include "page_scripts.hpp"
#include "url_grant.hpp"
#include "window_registry.hpp"
#include "workspace_presence.hpp"

namespace folioloom::app {

// app_info, app_data_dir
void registerAppInfoService(CommandRouter& router, const HostState& state);
// fs_read_text, fs_write_text, fs_write_bytes, fs_exists, fs_mkdir
void registerFileAccessService(CommandRouter& router, HostState& state);
// dialog_open, dialog_save, dialog_message, and the page's alert and confirm
void registerDialogService(CommandRouter& router, PageScripts& scripts, HostState& state, const WindowRegistry& windows);
// open_url, and the page's link-click rule
void registerUrlOpenerService(CommandRouter& router, PageScripts& scripts, const permissions::UrlGrant& grant,
                              const WindowRegistry& windows);
// window_holds_workspace: the page names the workspace folder it holds (empty: none)
void registerPresenceService(CommandRouter& router, WorkspacePresence& presence);
// ws_read ... ci_workspace_root
void registerWorkspaceCommands(CommandRouter& router);

}  // namespace folioloom::app
