// The one reading of connect texts that the back ends, the text folders and the links of Access
// files share: items, keys in any case, braced values kept whole.
#include <gtest/gtest.h>

#include "platform/db/connect_text.h"

namespace {

// Renders each item as [key|value], so a word without "=" shows with an empty key, and an empty
// text still gives one empty item, "[|]".
std::string Items(const std::string& connect) {
    std::string out;
    for (const db::ConnectItem& item : db::ConnectItems(connect)) out += "[" + item.key + "|" + item.value + "]";
    return out;
}

// Each case pairs a connect text with the items expected from it, so the value column shows braces
// removed and blanks trimmed while ";" and "=" inside braces stay part of the value.
TEST(ConnectText, ItemsKeysAndValues) {
    struct Case {
        const char* name;
        std::string connect, items;
    };
    const Case cases[] = {
        {"empty", "", "[|]"},
        {"format word and items", "Text;HDR=NO;FMT=TabDelimited", "[|Text][HDR|NO][FMT|TabDelimited]"},
        {"blanks around keys and values", " DSN = my source ;UID= u ", "[DSN|my source][UID|u]"},
        {"empty items kept", "ODBC;;DSN=x;", "[|ODBC][|][DSN|x][|]"},
        {"an empty value", "UID=;PWD=", "[UID|][PWD|]"},
        {"a password with ; and = in braces", "DSN=x;PWD={a;b=c};UID=u", "[DSN|x][PWD|a;b=c][UID|u]"},
        {"}} in braces is one }", "PWD={a}};b};UID=u", "[PWD|a};b][UID|u]"},
        {"blanks before the brace, text after it", "PWD= {a;b} x;UID=u", "[PWD|a;b][UID|u]"},
        {"a brace left open runs to the end", "PWD={a;UID=u", "[PWD|a;UID=u]"},
        {"a brace inside a value is a character", "PWD=a{b;UID=u}", "[PWD|a{b][UID|u}]"},
        {"a word without = before a key", "junk;UID=u", "[|junk][UID|u]"},
        {"the delimiter ; of Delimited(;)", "Text;FMT=Delimited(;);HDR=NO", "[|Text][FMT|Delimited(;)][HDR|NO]"},
        {"Access's own link", ";DATABASE=C:\\data\\back end.accdb", "[|][DATABASE|C:\\data\\back end.accdb]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Items(c.connect), c.items) << c.name;
}

// An item's text keeps its raw spelling, blanks and braces included, so joining the texts with ";"
// rebuilds the input exactly; a trailing ";" yields a last empty item, which puts the ";" back.
TEST(ConnectText, TextsJoinToTheConnectTextAgain) {
    for (const std::string connect : {"", "ODBC;;DSN=x;", "PWD= {a}};b} x ;UID=u;", "Text;FMT=Delimited(;)"}) {
        const auto items = db::ConnectItems(connect);
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i) joined += (i ? ";" : "") + items[i].text;
        EXPECT_EQ(joined, connect);
    }
}

// Keys match in any case and the first matching item wins; a bare word or an absent key gives "".
TEST(ConnectText, ValuesByKeyAndTheFormatWord) {
    EXPECT_EQ(db::ConnectValue("ODBC;dsn=a;DSN=b", "Dsn"), "a");  // the first of a repeated key, as drivers read it
    EXPECT_EQ(db::ConnectValue("ODBC;DSN=a", "UID"), "");
    EXPECT_EQ(db::ConnectValue("ODBC;DSN=a", "ODBC"), "");  // a bare word is no key
    EXPECT_EQ(db::ConnectValue("DSN=x;PWD={p;w}", "pwd"), "p;w");
    struct Case {
        std::string connect, format;
    };
    // The format word is the first item's whole trimmed text, even when it holds "=" ("DSN=x"); a
    // leading ";" or an empty text gives "".
    const Case formats[] = {{"Text;HDR=NO", "Text"}, {"  Excel 8.0 ;HDR=YES", "Excel 8.0"}, {";PWD=x", ""},
                            {"", ""},                {"ODBC", "ODBC"},                       {"DSN=x;UID=u", "DSN=x"}};
    for (const Case& c : formats) EXPECT_EQ(db::ConnectFormat(c.connect), c.format) << c.connect;
}

}  // namespace
