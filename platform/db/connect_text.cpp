// Connect texts read item by item (connect_text.h gives their form).
#include "platform/db/connect_text.h"

#include "platform/vb/strings.h"

namespace db {
namespace {

// Strips blanks and tabs from both ends, so " Text " gives "Text"; a text of blanks only gives an
// empty view.
std::string_view Trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Reads the item that begins at `i` and returns the position of the ";" that ends it (or the
// text's end).
size_t ReadItem(std::string_view s, size_t i, ConnectItem& item) {
    size_t k = i;
    while (k < s.size() && s[k] != '=' && s[k] != ';') ++k;
    // No "=" before the ";" or the end: a bare word, whose key stays empty and whose trimmed text
    // is the value.
    if (k == s.size() || s[k] == ';') {
        item.value = Trimmed(s.substr(i, k - i));
    } else {
        item.key = Trimmed(s.substr(i, k - i));
        const size_t start = ++k;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        // Leading blanks are skipped only to see whether the value is braced; an unbraced value is
        // still cut from `start` and trimmed.
        if (k < s.size() && s[k] == '{') {
            // A "}}" adds one "}" and a lone "}" ends the value; without a closing brace the loop
            // runs to the end.
            for (++k; k < s.size(); ++k) {
                if (s[k] != '}') {
                    item.value += s[k];
                } else if (k + 1 < s.size() && s[k + 1] == '}') {
                    item.value += '}';
                    ++k;
                } else {
                    break;
                }
            }
            k = s.find(';', k);  // what stands after the "}" is not the value's
            if (k == std::string_view::npos) k = s.size();
        } else {
            while (k < s.size() && !(s[k] == ';' && !(s[k - 1] == '(' && k + 1 < s.size() && s[k + 1] == ')'))) ++k;
            item.value = Trimmed(s.substr(start, k - start));
        }
    }
    item.text = s.substr(i, k - i);
    return k;
}

}  // namespace

bool ConnectItem::Is(std::string_view name) const { return !key.empty() && vb::UCase(key) == vb::UCase(name); }

std::vector<ConnectItem> ConnectItems(std::string_view connect) {
    std::vector<ConnectItem> items;
    // Each pass adds one item, so "" gives one empty item and "a;" gives "a" and then an empty
    // item.
    for (size_t i = 0;;) {
        ConnectItem& item = items.emplace_back();
        const size_t end = ReadItem(connect, i, item);
        if (end >= connect.size()) return items;
        i = end + 1;
    }
}

std::string ConnectValue(std::string_view connect, std::string_view key) {
    for (const ConnectItem& item : ConnectItems(connect))
        if (item.Is(key)) return item.value;
    return "";
}

// front() always exists, because ConnectItems returns at least one item.
std::string ConnectFormat(std::string_view connect) { return std::string(Trimmed(ConnectItems(connect).front().text)); }

}  // namespace db
