/*
 * Checks the workspace UTF-8 helpers: a strict validity test run over a table of well-formed and
 * malformed byte strings, and a lossy conversion that puts a replacement character in place of
 * each invalid byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "utf8.hpp"

namespace ws = folioloom::workspace;

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"Рукопись — «текст» 😀", true},
        {"\xcf\xf0\xe8\xe2\xe5\xf2", false},  // Windows-1251
        {"\xc0\xaf", false},                  // overlong "/"
        {"\xe0\x80\xaf", false},              // overlong, three bytes
        {"\xed\xa0\x80", false},              // surrogate half
        {"\xf4\x90\x80\x80", false},          // above U+10FFFF
        {"\xe2\x82", false},                  // cut short
        {"abc\x80", false},                   // stray continuation byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ws::isValidUtf8(c.bytes), c.valid);
    }
}

TEST(Utf8, LossyConversionReplacesEachBadByte) {
    // Each lone invalid byte becomes the three-byte replacement sequence, and the valid two-byte
    // letter between them passes through unchanged.
    EXPECT_EQ(ws::toLossyUtf8("a\xffб\xff"), "a\xEF\xBF\xBDб\xEF\xBF\xBD");
}
