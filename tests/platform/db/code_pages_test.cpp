// Which bytes are UTF-8 (a text file is read in Windows-1252 when they are not); code pages
// through the system's converter (one of each family is read in the Excel 5.0 tests); UTF-16.
#include <gtest/gtest.h>

#include "platform/db/code_pages.h"

namespace {

TEST(CodePages, Utf8IsToldFromOtherBytes) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"ASCII", "plain, text", true},
        {"two to four bytes", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},
        {"a Windows-1252 byte", "caf\xE9", false},
        {"cut short", "\xE2\x82", false},
        {"overlong", "\xC0\x80", false},
        {"overlong three bytes", "\xE0\x80\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a lone continuation byte", "\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(db::IsValidUtf8(c.bytes), c.valid) << c.name;
}

TEST(CodePages, BytesWithoutACharacterKeepTheirNumberAndUnknownPagesAreRefused) {
    EXPECT_EQ(db::CodePageToUtf8("\x81\x80", 1252), "\u0081\u20ac");          // 0x81 is no letter of 1252
    EXPECT_EQ(db::CodePageToUtf8("\x93\xFA\x93", 932), "\u65e5\u0093");      // a two-byte letter cut short
    EXPECT_EQ(db::CodePageToUtf8("\xE9", db::kLatin1), "\u00e9");
    EXPECT_FALSE(db::KnownCodePage(30000));
    EXPECT_EQ(db::CodePageToUtf8("plain", 30000), "plain");  // ASCII reads the same in every code page
    EXPECT_THROW(db::CodePageToUtf8("\xE9", 30000), db::UnknownCodePage);
}

TEST(CodePages, Utf16PairsBecomeOneCharacterAndHalvesAMark) {
    const uint16_t units[] = {'a', 0x20AC, 0xD83D, 0xDE00, 0xD800, 'b', 0xDC00};
    EXPECT_EQ(db::Utf16ToUtf8(units, 7), "a\u20ac\U0001F600\uFFFDb\uFFFD");
}

}  // namespace
