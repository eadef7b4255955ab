#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace folioloom::permissions {

// The URL opener's grant: one website root and every address below it. The
// address is parsed (GLib's GUri) and compared by scheme, host and port, then by
// path prefix, so look-alike hosts ("folioloom.app.evil.com") and plain http are
// refused. Addresses with user information or a backslash are refused outright:
// parsers disagree about where their host ends.
class UrlGrant {
public:
    explicit UrlGrant(std::string_view root);

    // The address as the system browser should get it, rebuilt from the parsed
    // parts (so it says exactly what was checked), or nullopt when not granted.
    std::optional<std::string> granted(std::string_view url) const;
    bool allows(std::string_view url) const { return granted(url).has_value(); }

private:
    std::string scheme_;
    std::string host_;
    int port_ = -1;
    std::string path_;
};

}  // namespace folioloom::permissions
