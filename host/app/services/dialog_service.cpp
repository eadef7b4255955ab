#include <gtk/gtk.h>

#include <cctype>
#include <memory>
#include <string>
#include <utility>

#include "app_identity.hpp"
#include "automation_mode.hpp"
#include "glib_ptr.hpp"
#include "service_args.hpp"
#include "services.hpp"
#include "workspace_error.hpp"

namespace folioloom::app {
namespace {

// alert shows its text and returns at once; confirm is not granted, so its
// promise rejects with the bridge's refusal.
constexpr const char* kDialogPageScript = R"js(
(() => {
  'use strict';
  const host = () => window.folioloomHost;
  window.alert = function alert(message) {
    const text = message === undefined ? '' : String(message);
    host().invoke('dialog_message', { message: text }).catch(() => {});
  };
  window.confirm = function confirm(message) {
    return host().invoke('dialog_confirm', { message: message === undefined ? '' : String(message) });
  };
})();
)js";

// "*.md" matching "notes.MD" too: file names on disk come in any case.
std::string caseInsensitivePattern(const std::string& extension) {
    std::string pattern = "*.";
    for (const unsigned char c : extension) {
        if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
        } else if (c == '*' || c == '?' || c == '[' || c == ']') {
            pattern += '[';
            pattern += static_cast<char>(c);
            pattern += ']';
        } else {
            pattern += static_cast<char>(c);
        }
    }
    return pattern;
}

void addFilters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
    for (const FileFilter& filter : filters) {
        GtkFileFilter* gtkFilter = gtk_file_filter_new();  // floating; the chooser sinks it
        gtk_file_filter_set_name(gtkFilter, filter.name.c_str());
        for (const std::string& extension : filter.extensions) {
            if (extension == "*") {
                gtk_file_filter_add_pattern(gtkFilter, "*");
            } else {
                gtk_file_filter_add_pattern(gtkFilter, caseInsensitivePattern(extension).c_str());
            }
        }
        gtk_file_chooser_add_filter(chooser, gtkFilter);
    }
}

// One open file dialog: lives until the writer answers, then settles the call.
struct PendingChooser {
    GObjectPtr<GtkFileChooserNative> dialog;
    Reply reply;
    HostState& state;
};

void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<PendingChooser> pending(static_cast<PendingChooser*>(data));
    Json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        g_autofree char* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        if (path != nullptr) {
            pending->state.fileScope.addPickedPath(path);
            result = path;
        }
    }
    g_signal_handlers_disconnect_by_data(dialog, data);
    pending->reply(CommandOutcome::success(std::move(result)));
}

void showChooser(GtkFileChooserAction action, const std::string& title, const char* acceptLabel,
                 const std::vector<FileFilter>& filters, const std::optional<std::string>& defaultName,
                 HostState& state, const WindowRegistry& windows, Reply reply) {
    auto pending = std::make_unique<PendingChooser>(PendingChooser{
        adopt(gtk_file_chooser_native_new(title.c_str(), windows.frontWindow(), action, acceptLabel, "_Cancel")),
        std::move(reply), state});
    GtkNativeDialog* dialog = GTK_NATIVE_DIALOG(pending->dialog.get());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(dialog, TRUE);
    addFilters(chooser, filters);
    // The process's working directory means nothing to a writer; start where documents live.
    const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
    const char* start = documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR) ? documents : g_get_home_dir();
    gtk_file_chooser_set_current_folder(chooser, start);
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (defaultName) gtk_file_chooser_set_current_name(chooser, defaultName->c_str());
    }
    // The response handler takes the pending call back and ends it.
    g_signal_connect(dialog, "response", G_CALLBACK(onChooserResponse), pending.release());
    gtk_native_dialog_show(dialog);
}

// Under automated testing no person answers a dialog: when the test names an answer file,
// its text is the chosen path (an empty text a cancelled dialog), read afresh for every
// dialog so that one run can answer several. A chosen path is open to writing exactly as
// a real pick would be.
bool answerFromTest(HostState& state, const Reply& reply) {
    static const std::optional<std::string> answerFile = workspace::ciDialogAnswerFile(workspace::processEnvironment());
    if (!answerFile) return false;
    gchar* contents = nullptr;
    Json result = nullptr;
    if (g_file_get_contents(answerFile->c_str(), &contents, nullptr, nullptr)) {
        std::string path(contents);
        g_free(contents);
        while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
        if (!path.empty()) {
            state.fileScope.addPickedPath(path);
            result = path;
        }
    }
    reply(CommandOutcome::success(std::move(result)));
    return true;
}

void showMessage(const std::string& message, const std::string& title, GtkWindow* parent) {
    // "%s": the page's text is shown as it is, never read as a format or markup.
    GtkWidget* box = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                            "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title.c_str());
    g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(box);
}

}  // namespace

void registerDialogService(CommandRouter& router, PageScripts& scripts, HostState& state, const WindowRegistry& windows) {
    router.add("dialog_open", [&state, &windows](const Json& args, Reply reply) {
        std::vector<FileFilter> filters;
        bool directory = false;
        std::optional<std::string> title;
        try {
            directory = optionalBool(args, "directory", "dialog_open");
            title = optionalString(args, "title", "dialog_open");
            filters = optionalFilters(args, "dialog_open");
        } catch (const workspace::WorkspaceError& error) {
            reply(CommandOutcome::failure(error.what()));
            return;
        }
        if (answerFromTest(state, reply)) return;
        showChooser(directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN,
                    title.value_or(directory ? "Choose a folder" : "Open"), "_Open", filters, std::nullopt, state,
                    windows, std::move(reply));
    });
    router.add("dialog_save", [&state, &windows](const Json& args, Reply reply) {
        std::vector<FileFilter> filters;
        std::optional<std::string> title;
        std::optional<std::string> defaultName;
        try {
            title = optionalString(args, "title", "dialog_save");
            defaultName = optionalString(args, "defaultName", "dialog_save");
            filters = optionalFilters(args, "dialog_save");
        } catch (const workspace::WorkspaceError& error) {
            reply(CommandOutcome::failure(error.what()));
            return;
        }
        if (answerFromTest(state, reply)) return;
        showChooser(GTK_FILE_CHOOSER_ACTION_SAVE, title.value_or("Save"), "_Save", filters, defaultName, state, windows,
                    std::move(reply));
    });
    router.addSync("dialog_message", [&windows](const Json& args) -> Json {
        const std::string message = requireString(args, "message", "dialog_message");
        const std::string title = optionalString(args, "title", "dialog_message").value_or(kProductName);
        showMessage(message, title, windows.frontWindow());
        return nullptr;
    });
    scripts.add(kDialogPageScript);
}

}  // namespace folioloom::app
