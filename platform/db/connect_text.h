// Connect texts, as Jet and ODBC write them: items parted by ";", an item "KEY=value" or a bare
// word, the first item naming the format ("Text;HDR=NO;FMT=Delimited(;)", "Excel 8.0;HDR=YES",
// "ODBC;DSN=x;PWD={a;b}", ";DATABASE=C:\x.mdb" for an Access file). A value that begins with
// "{" runs to its "}" and may hold ";" and "=" ("}}" in it stands for one "}"). One parser for
// the back ends, the imported formats and the links of Access files. Internal to the layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace db {

struct ConnectItem {
    std::string key;    // as written, without its blanks; "" for an item without "="
    std::string value;  // without its blanks and braces, "}}" read as "}"; a bare word's own text
    std::string text;   // the item as written, for a text put together again

    // Whether the item's key is `name`, without regard to case.
    bool Is(std::string_view name) const;
};

// The items in order. Every ";" outside a braced value ends one, so that empty items (of ";;"
// and of a last ";") are there too and the texts joined by ";" give the connect text again. A
// ";" between "(" and ")" belongs to its value, as in FMT=Delimited(;). A "{" left open runs to
// the end.
std::vector<ConnectItem> ConnectItems(std::string_view connect);

// The value of the first item with the key (any case), as drivers read a repeated key; "" when
// no item has it.
std::string ConnectValue(std::string_view connect, std::string_view key);

// The first item as written, without its blanks: the format word ("Text" for "Text;HDR=NO",
// "ODBC"), "" for ";PWD=x" and "". For a text that begins with a key ("DSN=x") that item, which
// is no format's word.
std::string ConnectFormat(std::string_view connect);

}  // namespace db
