#pragma once

#include <filesystem>
#include <string_view>

namespace folioloom::workspace {

// The temporary file beside the target: "<name>.tmp", or "file.tmp" for a
// target without a file name.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// Writes `contents` to a temporary file beside the target, flushes it, reads it
// back and compares, and only then replaces the target. A failure leaves the
// target untouched (the temporary file stays for inspection).
void atomicWrite(const std::filesystem::path& target, std::string_view contents);

}  // namespace folioloom::workspace
