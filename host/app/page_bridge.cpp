/*
 * Installs a JavaScript bridge into one web view. A document-start script defines a frozen
 * window.folioloomHost.invoke that posts JSON text over a script message channel. The native
 * handler parses that text and checks that the view still shows the program's own document before
 * dispatching the command through the CommandRouter. Answers go back as JSON text, and failures go
 * back as an error message holding a JSON error record, which the page script turns into an Error
 * carrying code and path. Service page scripts are added after the bridge script so that they can
 * call it.
 */
#include "page_bridge.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "document_origin.hpp"
#include "glib_ptr.hpp"

namespace folioloom::app {
namespace {

// Requests and answers cross as JSON text, so the host sees exactly what
// JSON.stringify made of the arguments (undefined members are simply absent).
constexpr const char* kBridgeScript = R"js(
(() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.folioloomHost;
  if (!channel) return;
  // The host's refusals arrive as JSON text {code, message, path}: the words for the
  // writer, a code from the shared table for the page to decide by, the path concerned.
  const hostError = (text) => {
    try {
      const record = JSON.parse(text);
      if (record && typeof record.code === 'string' && typeof record.message === 'string') {
        const error = new Error(record.message);
        error.code = record.code;
        error.path = typeof record.path === 'string' ? record.path : '';
        return error;
      }
    } catch (ignored) {
      // the window shell's own refusals are plain text
    }
    return new Error(text);
  };
  const asError = (reason) => {
    if (reason instanceof Error) return hostError(reason.message);
    if (typeof reason === 'string') return hostError(reason);
    if (reason && typeof reason.message === 'string') return hostError(reason.message);
    return new Error(String(reason));
  };
  const invoke = (command, args) => {
    let request;
    try {
      request = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(new Error('invalid args for command `' + String(command) + '`: ' + asError(error).message));
    }
    return channel.postMessage(request).then((answer) => JSON.parse(answer), (reason) => { throw asError(reason); });
  };
  Object.defineProperty(window, 'folioloomHost', {
    value: Object.freeze({ invoke }),
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();
)js";

// Lets a shared_ptr hold the reply reference taken with webkit_script_message_reply_ref.
struct ReplyUnref {
    void operator()(WebKitScriptMessageReply* reply) const { webkit_script_message_reply_unref(reply); }
};

// The script is injected into the top frame only, at document start, so invoke exists before the
// page's own scripts run.
void addDocumentStartScript(WebKitUserContentManager* manager, const std::string& source) {
    g_autoptr(WebKitUserScript) script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

// What the handler of one view needs; the view is held weakly (it owns the
// content manager, and so this).
struct BridgeData {
    const CommandRouter& router;
    std::optional<std::string> devOrigin;
    GWeakRef view;

    BridgeData(const CommandRouter& r, std::optional<std::string> origin, WebKitWebView* v)
        : router(r), devOrigin(std::move(origin)) {
        g_weak_ref_init(&view, v);
    }
    ~BridgeData() { g_weak_ref_clear(&view); }
    BridgeData(const BridgeData&) = delete;
    BridgeData& operator=(const BridgeData&) = delete;

    // Takes a strong reference for the check; a view that is already gone yields null and counts
    // as not showing the own document.
    bool showsOwnDocument() {
        GObjectPtr<WebKitWebView> shown(static_cast<WebKitWebView*>(g_weak_ref_get(&view)));
        if (!shown) return false;
        const char* uri = webkit_web_view_get_uri(shown.get());
        // The URI is read when each message arrives, so a view that has navigated elsewhere is
        // refused from its next message on.
        return uri != nullptr && isOwnDocument(uri, devOrigin);
    }
};

// Every path returns TRUE, meaning the reply is answered here, either at once or later through the
// kept reference.
gboolean onBridgeMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    auto& bridge = *static_cast<BridgeData*>(data);
    const CommandRouter& router = bridge.router;
    // The navigation guard keeps other pages out; this holds even if one got in.
    if (!bridge.showsOwnDocument()) {
        webkit_script_message_reply_return_error_message(reply, "the bridge serves the program's own document only");
        return TRUE;
    }
    // Only strings are read; the bridge script always posts the output of JSON.stringify.
    if (!jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "the bridge accepts JSON text only");
        return TRUE;
    }
    g_autofree char* text = jsc_value_to_string(message);
    Json request;
    try {
        request = Json::parse(text);
    } catch (const Json::exception& error) {
        webkit_script_message_reply_return_error_message(
            reply, (std::string("the bridge could not read the request: ") + error.what()).c_str());
        return TRUE;
    }
    // Example: {"command":"app_info"} passes, while ["app_info"] or {"command":1} is refused.
    if (!request.is_object() || !request.contains("command") || !request["command"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "the bridge expects {command, args}");
        return TRUE;
    }
    const std::string command = request["command"].get<std::string>();
    // A missing args becomes {}; a present args of any type, null included, is passed on
    // unchanged.
    const Json args = request.contains("args") ? request["args"] : Json::object();

    // A dialog answers later: the reply and the script context are kept alive
    // until the command settles.
    std::shared_ptr<WebKitScriptMessageReply> pendingReply(webkit_script_message_reply_ref(reply), ReplyUnref{});
    // jsc_value_get_context does not hand over ownership, so a reference is taken for the
    // callback, which creates the answer string in that context.
    std::shared_ptr<JSCContext> scriptContext(static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(message))),
                                              GObjectUnref{});
    // The callback may run now or after a dialog closes; reply and context are released when its
    // last copy goes.
    router.dispatch(command, args, [pendingReply, scriptContext](CommandOutcome outcome) {
        if (outcome.ok) {
            // error_handler_t::replace puts U+FFFD in place of invalid UTF-8 instead of throwing,
            // so a bad byte in a value cannot stop the reply.
            const std::string answer = outcome.value.dump(-1, ' ', false, Json::error_handler_t::replace);
            g_autoptr(JSCValue) value = jsc_value_new_string(scriptContext.get(), answer.c_str());
            webkit_script_message_reply_return_value(pendingReply.get(), value);
        } else {
            // The error record travels as the message text; hostError on the page parses it back
            // into code, message and path.
            const std::string record = outcome.errorRecord().dump(-1, ' ', false, Json::error_handler_t::replace);
            webkit_script_message_reply_return_error_message(pendingReply.get(), record.c_str());
        }
    });
    return TRUE;
}

}  // namespace

void installPageBridge(WebKitUserContentManager* manager, WebKitWebView* view, const CommandRouter& router,
                       const PageScripts& scripts, const std::optional<std::string>& devOrigin) {
    // The detailed signal name selects only this channel's messages; the destroy notify deletes
    // BridgeData when the handler is disconnected.
    g_signal_connect_data(manager, (std::string("script-message-with-reply-received::") + kBridgeChannel).c_str(),
                          G_CALLBACK(onBridgeMessage), new BridgeData(router, devOrigin, view),
                          [](gpointer data, GClosure*) { delete static_cast<BridgeData*>(data); },
                          static_cast<GConnectFlags>(0));
    // A null world name registers the channel in the default script world.
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeChannel, nullptr);
    addDocumentStartScript(manager, kBridgeScript);
    // Service scripts follow the bridge script in their registration order.
    for (const std::string& source : scripts.sources) addDocumentStartScript(manager, source);
}

}  // namespace folioloom::app
