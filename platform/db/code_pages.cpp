// Code pages through iconv, one converter per code page and thread (a converter holds state
// while it converts, so threads do not share one), kept for the thread's life.
#include "platform/db/code_pages.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <map>

namespace db {
namespace {

// iconv's name for a code page number; "" for none.
std::string IconvName(int codePage) {
    switch (codePage) {
        case 10000: return "MACINTOSH";
        case 10007: return "MAC-CYRILLIC";
        case 10029: return "MAC-CENTRALEUROPE";
        case 10079: return "MAC-IS";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 65001: return "UTF-8";
        default: break;
    }
    if (codePage >= 28591 && codePage <= 28605) return "ISO-8859-" + std::to_string(codePage - 28590);
    // The DOS and Windows code pages, the East Asian ones among them, go by their numbers.
    if (codePage >= 437 && codePage <= 1361) return "CP" + std::to_string(codePage);
    return "";
}

// The thread's converters from each code page to UTF-8; nullptr for a code page iconv does not
// know.
class Converters {
public:
    ~Converters() {
        for (auto& [page, cd] : open_)
            if (cd != Closed()) iconv_close(cd);
    }
    iconv_t For(int codePage) {
        auto it = open_.find(codePage);
        if (it == open_.end()) {
            const std::string name = IconvName(codePage);
            it = open_.emplace(codePage, name.empty() ? Closed() : iconv_open("UTF-8", name.c_str())).first;
        }
        return it->second;
    }
    static iconv_t Closed() { return reinterpret_cast<iconv_t>(-1); }

private:
    std::map<int, iconv_t> open_;
};

iconv_t ConverterFor(int codePage) {
    thread_local Converters converters;
    return converters.For(codePage);
}

}  // namespace

bool KnownCodePage(int codePage) { return codePage == kLatin1 || ConverterFor(codePage) != Converters::Closed(); }

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string CodePageToUtf8(std::string_view bytes, int codePage) {
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uint8_t(c) < 0x80; })) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    if (codePage == kLatin1) {
        for (const char c : bytes) AppendUtf8(out, uint8_t(c));
        return out;
    }
    const iconv_t cd = ConverterFor(codePage);
    if (cd == Converters::Closed()) throw UnknownCodePage(codePage);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // from the initial state
    char buffer[1024];
    // What the converter still holds: Hebrew and Vietnamese keep a letter back until they know
    // whether a combining mark follows it.
    auto flush = [&] {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &outLeft);
        out.append(buffer, size_t(o - buffer));
    };
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char* o = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer, size_t(o - buffer));
        if (r != size_t(-1) || errno == E2BIG) continue;
        // EILSEQ, or EINVAL for a character cut short at the end: the byte stands for itself.
        flush();
        AppendUtf8(out, uint8_t(*in));
        ++in;
        --inLeft;
    }
    flush();
    return out;
}

std::string Utf16ToUtf8(const uint16_t* units, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

int DbaseCodePage(uint8_t languageDriver) {
    switch (languageDriver) {
        case 0x01: case 0x09: case 0x0B: case 0x0D: case 0x0F: case 0x11: case 0x15: case 0x18: case 0x19:
        case 0x1B: return 437;
        case 0x02: case 0x0A: case 0x0E: case 0x10: case 0x12: case 0x14: case 0x16: case 0x1A: case 0x1D:
        case 0x25: case 0x37: return 850;
        case 0x03:
        case 0x57:  // ANSI
        case 0x58:  // ANSI, Western European
        case 0x59: return 1252;  // ANSI, Spanish
        case 0x04: return 10000;
        case 0x08: case 0x17: case 0x66: return 865;
        case 0x13: case 0x7B: return 932;
        case 0x1C: case 0x6C: return 863;
        case 0x1F: case 0x22: case 0x23: case 0x40: case 0x64: case 0x87: return 852;
        case 0x24: return 860;
        case 0x26: case 0x65: return 866;
        case 0x4D: case 0x7A: return 936;
        case 0x4E: case 0x79: return 949;
        case 0x4F: case 0x78: return 950;
        case 0x50: case 0x7C: return 874;
        case 0x67: return 861;
        case 0x68: return 895;  // Kamenicky (Czech DOS)
        case 0x69: return 620;  // Mazovia (Polish DOS)
        case 0x6A: case 0x86: return 737;
        case 0x6B: case 0x88: return 857;
        case 0x7D: return 1255;
        case 0x7E: return 1256;
        case 0x96: return 10007;
        case 0x97: return 10029;
        case 0x98: return 10006;
        case 0xC8: return 1250;
        case 0xC9: return 1251;
        case 0xCA: return 1254;
        case 0xCB: return 1253;
        case 0xCC: return 1257;
        default: return kLatin1;
    }
}

bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = uint8_t(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t n;
        char32_t c;
        if (b >= 0xC2 && b <= 0xDF) n = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF) n = 2, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4) n = 3, c = b & 0x07;
        else return false;
        if (i + n >= s.size()) return false;  // cut short
        for (size_t k = 1; k <= n; ++k) {
            const auto t = uint8_t(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 2 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

}  // namespace db
