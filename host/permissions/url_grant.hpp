#pragma once

#include <string>
#include <string_view>

namespace folioloom::permissions {

// The URL opener's grant: one website root and every address below it. The
// address is parsed and compared by scheme, host and port, then by path prefix,
// so look-alike hosts ("folioloom.app.evil.com") and plain http are refused.
class UrlGrant {
public:
    explicit UrlGrant(std::string_view root);
    bool allows(std::string_view url) const;

private:
    std::string scheme_;
    std::string host_;
    int port_ = -1;
    std::string path_;
};

}  // namespace folioloom::permissions
