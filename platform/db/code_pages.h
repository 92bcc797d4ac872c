// Texts of files written on Windows, DOS or a Mac in one of their code pages (dBase tables, Excel
// workbooks before Excel 97, delimited text that is not UTF-8), and UTF-16 texts (Excel 97
// workbooks, Access files, ODBC's wide calls), turned into UTF-8. The code pages are converted
// by the C library's iconv, which knows every one that Windows writes into such files. Header
// and source depend on nothing but the standard C and C++ libraries, so that the file reader
// process compiles them too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {

// Code pages by their Windows numbers: 1250-1258, DOS 437, 850, 866 ..., 874 (Thai), 932, 936,
// 949, 950 (East Asian), 1361 (Johab), Mac 10000 (Roman), 10007, 10029, ISO 8859 as 28591-28605,
// KOI8-R 20866, UTF-8 65001.
constexpr int kLatin1 = 28591;
constexpr int kWindows1252 = 1252;

// A code page the system's converter does not know.
class UnknownCodePage : public std::runtime_error {
public:
    explicit UnknownCodePage(int codePage)
        : std::runtime_error("code page " + std::to_string(codePage) + " is not known here"), codePage_(codePage) {}
    int codePage() const { return codePage_; }

private:
    int codePage_;
};

// True when the code page's texts can be converted here.
bool KnownCodePage(int codePage);

// The bytes in UTF-8. A byte the code page leaves undefined (or the first byte of a broken
// two-byte character) keeps its own number, as Windows reads such a byte: 0x81 of Windows-1252 is
// U+0081. Throws UnknownCodePage when the bytes hold more than ASCII and the code page is not
// known (texts of ASCII alone read the same in every code page).
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// The code page a dBase or FoxPro table names in its language-driver byte (offset 29 of its
// header); Latin-1 for 0, which names none, and for a byte that names no driver.
int DbaseCodePage(uint8_t languageDriver);

// True when the bytes are valid UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Appends the code point in UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// UTF-16 units in UTF-8. A surrogate without its partner cannot be written in UTF-8: it reads as
// U+FFFD, so that the text still shows that a character stood there.
std::string Utf16ToUtf8(const uint16_t* units, size_t count);

}  // namespace db
