#pragma once

#include <string>
#include <string_view>

namespace folioloom::workspace {

// A fresh name for a temporary file beside `target`: "<target>.<random>.tmp",
// the target's name shortened (at a character boundary) when the whole would
// be longer than a file name may be.
std::string temporaryNameFor(std::string_view target, std::string_view random);

// Replaces (or creates) `name` in the open `folder` with `bytes`: a temporary
// file created fresh and exclusively in that folder (never through an existing
// name or link) is written, flushed, read back and compared, then renamed over
// the target, and the folder is flushed. A crash leaves the whole old or the
// whole new file. A failure removes the temporary file and leaves the target
// untouched. An existing folder at `name` is refused with the system's text for
// an invalid argument. An existing file keeps its permission bits.
void atomicWriteAt(int folder, const std::string& name, std::string_view bytes);

// Creates `name` in `folder` holding `bytes` only when nothing is there: the
// text goes to a fresh temporary file first, which is then given the name by a
// hard link, and a link never replaces an existing name. So another program
// sees either no file or the whole text. False when something is there.
bool createExclusiveAt(int folder, const std::string& name, std::string_view bytes);

// Where a rename over the target cannot work (some network and FUSE file
// systems): writes the new bytes over the old ones from the start and only
// then cuts the file to their length, so no moment leaves it empty. A file with
// a second name (a hard link) is refused: the other name would change too.
void overwriteInPlace(int folder, const std::string& name, std::string_view bytes);

}  // namespace folioloom::workspace
