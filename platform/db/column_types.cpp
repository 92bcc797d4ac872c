// Declared SQLite types to Jet type codes and back, and the stored text of dates.
#include "platform/db/column_types.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "platform/vb/strings.h"

namespace db {
namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // March is taken as the first month, so January and February count in the year before; the
    // leap day then falls last in the year, and the days before a month need no leap test.
    y -= m <= 2;
    // Eras of 400 years (146097 days) repeat the calendar; subtracting 399 rounds the division
    // down for negative years, so year -1 gives era -1 rather than 0.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Days from March 1 of the shifted year: (153 * index + 2) / 5 gives the days before each
    // month, 0 for March (index 0) and 31 for April (index 1).
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    // Day within the era: 365 days a year, plus a leap day every 4 years, less one every 100.
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked for 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080
    // = 719468, so that date gives 0.
    return era * 146097 + int64_t(doe) - 719468;
}

// The days of month m (1..12) of year y (proleptic Gregorian).
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Gregorian rule: 2000 is a leap year, 1900 is not.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // m must be 1..12 to index the table; ParseStoredDate checks the range before it calls this.
    return m == 2 && leap ? 29 : days[m - 1];
}

// Reads exactly count decimal digits from i and advances i past them; it fails at the end of the
// text or on a non-digit, so no sign is ever read.
bool ReadDigits(const std::string& s, size_t& i, size_t count, int& out) {
    out = 0;
    for (size_t k = 0; k < count; ++k, ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

DeclaredType FieldTypeFromDeclared(const std::string& declared) {
    DeclaredType out;
    // The size is read with strtol just after the parenthesis: "varchar(50)" gives 50 and the word
    // VARCHAR, and "DECIMAL(10,2)" gives 10 because strtol stops at the comma.
    std::string word = vb::UCase(vb::Trim(declared));
    size_t paren = word.find('(');
    if (paren != std::string::npos) {
        out.size = int32_t(std::strtol(word.c_str() + paren + 1, nullptr, 10));
        word = vb::Trim(word.substr(0, paren));
    }
    // An empty declaration returns before typed is set.
    if (word.empty()) return out;
    out.typed = true;
    static const std::pair<const char*, FieldType> exact[] = {
        {"BOOLEAN", dbBoolean},  {"BOOL", dbBoolean},     {"BIT", dbBoolean},       {"YESNO", dbBoolean},
        {"LOGICAL", dbBoolean},  {"BYTE", dbByte},        {"TINYINT", dbByte},      {"SMALLINT", dbInteger},
        {"INTEGER16", dbInteger}, {"SHORT", dbInteger},   {"INT2", dbInteger},      {"INTEGER", dbLong},
        {"INT", dbLong},         {"LONG", dbLong},        {"BIGINT", dbLong},       {"INT4", dbLong},
        {"INT8", dbLong},        {"COUNTER", dbLong},     {"REAL", dbDouble},       {"DOUBLE", dbDouble},
        {"DOUBLE PRECISION", dbDouble}, {"FLOAT", dbDouble}, {"FLOAT8", dbDouble},  {"NUMERIC", dbDouble},
        {"DECIMAL", dbDouble},   {"NUMBER", dbDouble},    {"SINGLE", dbSingle},     {"FLOAT4", dbSingle},
        {"CURRENCY", dbCurrency}, {"MONEY", dbCurrency},  {"TEXT", dbText},         {"VARCHAR", dbText},
        {"CHAR", dbText},        {"NVARCHAR", dbText},    {"NCHAR", dbText},        {"CHARACTER", dbText},
        {"STRING", dbText},      {"MEMO", dbMemo},        {"LONGTEXT", dbMemo},     {"LONGCHAR", dbMemo},
        {"CLOB", dbMemo},        {"DATE", dbDate},        {"DATETIME", dbDate},     {"TIMESTAMP", dbDate},
        {"TIME", dbDate},        {"BLOB", dbLongBinary},  {"BINARY", dbBinary},     {"VARBINARY", dbBinary},
        {"LONGBINARY", dbLongBinary},
    };
    // Only whole words match here, so "UNSIGNED BIG INT" falls through to the substring tests
    // below. Those run in order, INT first, and a word that matches none of them becomes dbDouble.
    for (const auto& [name, type] : exact)
        if (word == name) {
            out.type = type;
            return out;
        }
    // Other names, by the affinity SQLite itself gives them.
    if (Contains(word, "INT")) out.type = dbLong;
    else if (Contains(word, "CHAR") || Contains(word, "CLOB") || Contains(word, "TEXT")) out.type = dbText;
    else if (Contains(word, "BLOB")) out.type = dbLongBinary;
    else out.type = dbDouble;
    return out;
}

// Each name returned here appears in FieldTypeFromDeclared's table under the same type, so a type
// read back from its declaration is unchanged; dbText without a positive size gives VARCHAR(255).
std::string DeclaredTypeFor(FieldType type, int32_t size) {
    switch (type) {
        case dbBoolean: return "BOOLEAN";
        case dbByte: return "TINYINT";
        case dbInteger: return "SMALLINT";
        case dbLong: return "INTEGER";
        case dbCurrency: return "CURRENCY";
        case dbSingle: return "SINGLE";
        case dbDouble: return "DOUBLE";
        case dbDate: return "DATETIME";
        case dbText: return fmt::format("VARCHAR({})", size > 0 ? size : 255);
        case dbMemo: return "LONGTEXT";  // TEXT affinity: "0123" stays a text
        case dbBinary: return "VARBINARY";
        case dbLongBinary: return "BLOB";
    }
    // A value outside the listed types gives an empty name.
    return "";
}

// The fixed types have fixed byte counts; text uses its declared size or 255; memo and the binary
// types give 0.
int32_t JetFieldSize(FieldType type, int32_t declaredSize) {
    switch (type) {
        case dbBoolean:
        case dbByte: return 1;
        case dbInteger: return 2;
        case dbLong:
        case dbSingle: return 4;
        case dbCurrency:
        case dbDouble:
        case dbDate: return 8;
        case dbText: return declaredSize > 0 ? declaredSize : 255;
        default: return 0;
    }
}

std::string JetTypeName(FieldType type, int32_t size) {
    switch (type) {
        case dbBoolean: return "YESNO";
        case dbByte: return "BYTE";
        case dbInteger: return "SHORT";
        case dbLong: return "LONG";
        case dbCurrency: return "CURRENCY";
        case dbSingle: return "SINGLE";
        case dbDouble: return "DOUBLE";
        case dbDate: return "DATETIME";
        // Same default of 255 as DeclaredTypeFor, so both name the same size.
        case dbText: return fmt::format("TEXT({})", size > 0 ? size : 255);
        case dbMemo: return "MEMO";
        case dbBinary: return "BINARY";
        case dbLongBinary: return "LONGBINARY";
    }
    return "";
}

std::string DateStorageText(double serial) { return vb::DateTimeText(serial); }

// Serials count days from 1899-12-30; the bounds cover years 1 to 9999.
bool IsStorableDate(double serial) {
    constexpr double kFirstDay = -693593;  // 0001-01-01
    constexpr double kLastDay = 2958465;   // 9999-12-31
    // Before the epoch the fraction counts forward from the day's midnight, so the first day
    // runs to kFirstDay - 1 (not included).
    return std::isfinite(serial) && serial > kFirstDay - 1 && serial < kLastDay + 1;
}

// Accepts YYYY-MM-DD, optionally followed by a space or T, then HH:MM, then optional :SS and a
// fraction of a second.
std::optional<double> ParseStoredDate(const std::string& text) {
    size_t i = 0;
    int y, m, d, hh = 0, nn = 0, ss = 0;
    double fraction = 0;  // of a second
    // The year takes exactly four digits, so a year before 1000 needs leading zeros.
    if (!ReadDigits(text, i, 4, y) || i >= text.size() || text[i++] != '-') return std::nullopt;
    if (!ReadDigits(text, i, 2, m) || i >= text.size() || text[i++] != '-') return std::nullopt;
    if (!ReadDigits(text, i, 2, d)) return std::nullopt;
    // An impossible day (February 30th) is not a date: counted on, it would become the same
    // value as another text.
    if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return std::nullopt;
    if (i < text.size()) {
        if (text[i] != ' ' && text[i] != 'T') return std::nullopt;
        ++i;
        if (!ReadDigits(text, i, 2, hh) || i >= text.size() || text[i++] != ':') return std::nullopt;
        if (!ReadDigits(text, i, 2, nn)) return std::nullopt;
        if (i < text.size() && text[i] == ':') {
            ++i;
            if (!ReadDigits(text, i, 2, ss)) return std::nullopt;
            if (i < text.size() && text[i] == '.') {
                double scale = 0.1;
                const size_t digits = ++i;
                // Each digit is worth a tenth of the one before it: ".25" gives 0.2 + 0.05.
                for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) fraction += (text[i] - '0') * scale;
                // A dot with no digits after it is rejected.
                if (i == digits) return std::nullopt;
            }
        }
        // Text left over, or an hour, minute or second out of range, fails; a date alone keeps the
        // time at 0.
        if (i != text.size() || hh > 23 || nn > 59 || ss > 59) return std::nullopt;
    }
    // 25569 days separate 1899-12-30 from 1970-01-01, so 1970-01-01 gives serial 25569.
    int64_t day = DaysFromCivil(y, unsigned(m), unsigned(d)) + 25569;  // serial 0 is 1899-12-30
    // Milliseconds are what a stored date keeps (DateStorageText): counted whole, so that the
    // text reads back to the serial it was written from.
    const double ms = (hh * 3600 + nn * 60 + ss) * 1000.0 + std::round(fraction * 1000);
    // Worked: 12:00 gives 43200000 ms, a time of 0.5; on 1899-12-29 (day -1) that returns -1.5.
    double time = ms / 86400000.0;
    // Before the epoch the fraction still counts forward from midnight.
    return day >= 0 ? double(day) + time : double(day) - time;
}

}  // namespace db
