// The BIFF records, read one substream (BOF to its EOF) at a time. One loop serves every
// version: the records that differ between versions differ in where their fields lie, which the
// version decides, not in what they mean. Texts of BIFF2-5 are 8-bit in the book's code page;
// BIFF8 texts are Unicode strings, which may be split over CONTINUE records.
#include "platform/db/reader/xls_book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/db/code_pages.h"

namespace xls {
namespace {

uint16_t U16(std::string_view d, size_t at) { return uint16_t(uint8_t(d[at]) | (uint8_t(d[at + 1]) << 8)); }
uint32_t U32(std::string_view d, size_t at) { return U16(d, at) | (uint32_t(U16(d, at + 2)) << 16); }
double F64(std::string_view d, size_t at) {
    double v;
    std::memcpy(&v, d.data() + at, sizeof v);
    return v;
}

// The records read here, by their ids. Records that moved between versions keep one name; the
// versions that write each are in its comment.
constexpr uint16_t kBof2 = 0x0009, kBof3 = 0x0209, kBof4 = 0x0409, kBof8 = 0x0809;  // BOF (kBof8: BIFF5 too)
constexpr uint16_t kEof = 0x000A;
constexpr uint16_t kContinue = 0x003C;   // the rest of the record before it
constexpr uint16_t kFilePass = 0x002F;   // the workbook is encrypted
constexpr uint16_t kDate1904 = 0x0022;   // the date system
constexpr uint16_t kCodePage = 0x0042;   // the code page of 8-bit texts
constexpr uint16_t kFormat2 = 0x001E;    // FORMAT, Excel 2.1 and 3.0
constexpr uint16_t kFormat = 0x041E;     // FORMAT, from Excel 4.0 on
constexpr uint16_t kXf3 = 0x0243, kXf4 = 0x0443, kXf = 0x00E0;  // XF: a cell's format
constexpr uint16_t kBoundSheet = 0x0085; // a sheet's BOF, kind and name
constexpr uint16_t kSst = 0x00FC;        // the shared texts
constexpr uint16_t kInteger2 = 0x0002;   // INTEGER, Excel 2.1
constexpr uint16_t kNumber2 = 0x0003, kNumber = 0x0203;
constexpr uint16_t kRk = 0x027E, kMulRk = 0x00BD;
constexpr uint16_t kLabelSst = 0x00FD;   // a cell holding a shared text
constexpr uint16_t kLabel2 = 0x0004, kLabel = 0x0204, kRString = 0x00D6;
constexpr uint16_t kBoolErr2 = 0x0005, kBoolErr = 0x0205;
constexpr uint16_t kFormula2 = 0x0006, kFormula3 = 0x0206, kFormula4 = 0x0406;
constexpr uint16_t kString2 = 0x0007, kString = 0x0207;  // the text result of a formula

bool IsBof(uint16_t id) { return id == kBof2 || id == kBof3 || id == kBof4 || id == kBof8; }

// An RK number: a whole number or the high 30 bits of a double, perhaps times 100.
double RkValue(uint32_t rk, bool& whole) {
    double d;
    if (rk & 2) {
        d = double(int32_t(rk) >> 2);
    } else {
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&d, &bits, sizeof d);
    }
    whole = (rk & 2) && !(rk & 1);
    if (rk & 1) d /= 100;
    return d;
}

// A record's body and the bodies of the CONTINUE records after it, read as one. A BIFF8 text
// split over them starts again in the next part with its flags byte (8-bit or 16-bit
// characters may change there); everything else simply runs on.
class Parts {
public:
    explicit Parts(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

    bool AtEnd() {
        Settle();
        return part_ >= parts_.size();
    }
    uint8_t U8() {
        Settle();
        if (part_ >= parts_.size()) throw Unreadable("has a text that runs past its record");
        return uint8_t(parts_[part_][at_++]);
    }
    uint16_t U16() {
        const uint16_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (uint32_t(U16()) << 16);
    }
    void Skip(size_t n) {
        while (n > 0) {
            Settle();
            if (part_ >= parts_.size()) throw Unreadable("has a text that runs past its record");
            const size_t step = std::min(n, parts_[part_].size() - at_);
            at_ += step;
            n -= step;
        }
    }
    // A BIFF8 Unicode string of `count` characters from its flags byte on.
    std::string Unicode(size_t count) {
        const uint8_t flags = U8();
        const size_t runs = (flags & 0x08) ? U16() : 0;
        const size_t extra = (flags & 0x04) ? U32() : 0;
        bool wide = flags & 0x01;
        std::vector<uint16_t> units;
        units.reserve(std::min<size_t>(count, 1u << 16));
        while (units.size() < count) {
            if (at_ >= Current().size()) {
                // The text goes on in the next part, behind a flags byte of its own. An empty
                // CONTINUE record holds none of it (Excel writes none; a damaged file may).
                do {
                    if (++part_ >= parts_.size()) throw Unreadable("has a text that runs past its record");
                    at_ = 0;
                } while (Current().empty());
                wide = uint8_t(Current()[at_++]) & 0x01;
                continue;
            }
            const std::string_view p = Current();
            if (wide) {
                if (at_ + 2 > p.size()) throw Unreadable("has a text split inside a character");
                units.push_back(xls::U16(p, at_));
                at_ += 2;
            } else {
                units.push_back(uint8_t(p[at_++]));
            }
        }
        Skip(4 * runs + extra);  // formatting runs and East Asian phonetic data
        return db::Utf16ToUtf8(units.data(), units.size());
    }
    // Code-page bytes of Excel 2.1 to 95.
    std::string Bytes(size_t count, int codePage) {
        std::string raw;
        while (raw.size() < count) {
            Settle();
            if (part_ >= parts_.size()) throw Unreadable("has a text that runs past its record");
            const size_t step = std::min(count - raw.size(), Current().size() - at_);
            raw.append(Current().substr(at_, step));
            at_ += step;
        }
        return db::CodePageToUtf8(raw, codePage);
    }

private:
    std::string_view Current() const { return parts_[part_]; }
    void Settle() {
        while (part_ < parts_.size() && at_ >= parts_[part_].size()) {
            ++part_;
            at_ = 0;
        }
    }
    std::vector<std::string_view> parts_;
    size_t part_ = 0, at_ = 0;
};

// A number format shows a date when it has a day, year or hour part outside quoted texts,
// bracketed colours and escaped characters.
bool IsDateFormat(const std::string& code) {
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') i = std::min(code.find('"', i + 1), code.size());
        else if (c == '[') i = std::min(code.find(']', i + 1), code.size());
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (std::strchr("dDyYhH", c)) return true;
    }
    return false;
}

// The built-in formats a file need not write that show dates and times. Excel 4.0 numbers its
// formats in the order it lists them, where they are 18-26; from Excel 5.0 on they are 14-22 and
// 45-47, and those of East Asian versions 27-36 and 50-58.
bool IsBuiltInDate(int version, int format) {
    if (version == 4) return format >= 18 && format <= 26;
    return version >= 5 && ((format >= 14 && format <= 22) || (format >= 27 && format <= 36) ||
                            (format >= 45 && format <= 47) || (format >= 50 && format <= 58));
}

// The code page a CODEPAGE record names, as read here: Excel writes 32769 for Windows-1252 in
// its oldest files, and 32768 for Mac Roman. One the system cannot convert is refused by its
// number: its texts would read as wrong letters.
int BookCodePage(uint16_t value) {
    const int page = value == 32768 ? 10000 : value == 32769 ? 1252 : value;
    if (!db::KnownCodePage(page))
        throw Unreadable("has its texts in code page " + std::to_string(value) + ", which cannot be converted here");
    return page;
}

}  // namespace

// The records of one substream (a BOF to its EOF), read in one pass: the book's global records
// into `globals`, worksheets into `sheets` (name and BOF) and cells into `cells`, each when given.
class Scanner {
public:
    using SheetList = std::vector<std::pair<std::string, size_t>>;
    Scanner(std::string_view data, int version, Book::Globals& globals, Sheet* cells, SheetList* sheets)
        : data_(data), version_(version), g_(globals), cells_(cells), sheets_(sheets) {}

    // From the BOF at `at` to its EOF. A chart embedded in a sheet brings a substream of its
    // own, whose records are not the sheet's.
    void Run(size_t at) {
        int depth = 0;
        while (at + 4 <= data_.size()) {
            const size_t length = U16(data_, at + 2);
            if (at + 4 + length > data_.size()) throw Unreadable("is cut short");
            Record r{U16(data_, at), data_.substr(at + 4, length), at + 4 + length};
            if (IsBof(r.id)) {
                ++depth;
            } else if (r.id == kEof) {
                if (--depth <= 0) return;
            } else if (depth == 1 && !Global(r)) {
                CellRecord(r);
            }
            at = r.next;
        }
        throw Unreadable(depth > 0 ? "has no end of sheet" : "is cut short");
    }

private:
    struct Record {
        uint16_t id;
        std::string_view body;
        size_t next;  // the next record's start, moved on past the CONTINUE records read with this one
    };

    void Need(const Record& r, size_t n) const {
        if (r.body.size() >= n) return;
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", r.id);
        throw Unreadable(std::string("has a record 0x") + hex + " that is too short");
    }

    // The record with the CONTINUE records after it, which `r.next` moves past.
    Parts Continued(std::string_view body, Record& r) const {
        std::vector<std::string_view> parts{body};
        while (r.next + 4 <= data_.size() && U16(data_, r.next) == kContinue) {
            const size_t length = U16(data_, r.next + 2);
            if (r.next + 4 + length > data_.size()) throw Unreadable("is cut short");
            parts.push_back(data_.substr(r.next + 4, length));
            r.next += 4 + length;
        }
        return Parts(std::move(parts));
    }

    // An 8-bit text (count `countBytes` wide) before BIFF8; a Unicode string in BIFF8.
    std::string String(Parts& p, size_t countBytes) const {
        const size_t n = countBytes == 1 ? p.U8() : p.U16();
        return version_ == 8 ? p.Unicode(n) : p.Bytes(n, g_.codePage);
    }

    // The records of the book as a whole: true when `r` is one.
    bool Global(Record& r) {
        switch (r.id) {
            case kFilePass: throw Protected();
            case kDate1904: Need(r, 2); g_.date1904 = U16(r.body, 0) != 0; return true;
            case kCodePage:  // BIFF8 texts are Unicode whatever the record says
                Need(r, 2);
                if (version_ < 8) g_.codePage = BookCodePage(U16(r.body, 0));
                return true;
            case kFormat2:
            case kFormat: Format(r); return true;
            case kXf3:
            case kXf4: Need(r, 2); g_.xfFormats.push_back(uint8_t(r.body[1])); return true;
            case kXf: Need(r, 4); g_.xfFormats.push_back(U16(r.body, 2)); return true;
            case kBoundSheet: {
                Need(r, 7);
                Parts p({r.body.substr(6)});
                std::string name = String(p, 1);
                if (sheets_ && uint8_t(r.body[5]) == 0) sheets_->emplace_back(std::move(name), U32(r.body, 0));
                return true;
            }
            case kSst: {
                Need(r, 8);
                Parts p = Continued(r.body.substr(8), r);
                const uint32_t unique = U32(r.body, 4);
                g_.shared.reserve(std::min<size_t>(unique, data_.size() / 3));  // a string takes 3 bytes at least
                for (uint32_t i = 0; i < unique && !p.AtEnd(); ++i) g_.shared.push_back(p.Unicode(p.U16()));
                return true;
            }
            default: return false;
        }
    }

    // A number format: whether it shows a date is all that is read of it. Excel 2.1 to 4.0
    // number their formats by the order of their records (Excel 4.0 leaves the first two bytes
    // of its record unused), Excel 5.0 on gives each its index there. A format whose text
    // cannot be read is taken for one that shows no date (one too short for its index names
    // none), and the book is read on.
    void Format(const Record& r) {
        Parts p({r.body});
        size_t index;
        if (version_ >= 5) {
            if (r.body.size() < 2) return;
            index = p.U16();
        } else {
            index = nextFormat_++;
            if (r.id == kFormat) p.Skip(2);
        }
        bool date = false;
        try {
            date = IsDateFormat(String(p, version_ == 8 ? 2 : 1));
        } catch (const Unreadable&) {
        }
        if (index >= 0x10000) return;
        if (g_.dateFormats.size() <= index) g_.dateFormats.resize(index + 1, -1);
        g_.dateFormats[index] = date;
    }

    bool IsDate(int format) const {
        if (size_t(format) < g_.dateFormats.size() && g_.dateFormats[format] >= 0) return g_.dateFormats[format] == 1;
        return IsBuiltInDate(version_, format);
    }
    int XfFormat(uint16_t xf) const { return xf < g_.xfFormats.size() ? g_.xfFormats[xf] : 0; }
    // The format of a cell: Excel 2.1 keeps its index in the cell, later versions in its XF.
    int FormatOf(std::string_view body) const { return version_ == 2 ? uint8_t(body[5]) & 0x3F : XfFormat(U16(body, 4)); }
    // Where a cell record's value starts: after row, column and attributes or XF.
    size_t ValueAt() const { return version_ == 2 ? 7 : 6; }

    Cell Number(double d, int format, bool whole) const {
        Cell v;
        v.number = d;
        if (IsDate(format)) {
            v.kind = Kind::Date;
            if (g_.date1904) v.number += 1462;  // days from 1900-01-01 to 1904-01-02 as Excel counts
        } else {
            v.kind = whole ? Kind::Whole : Kind::Number;
        }
        return v;
    }
    static Cell Boolean(bool b) { return Cell{Kind::Boolean, 0, double(b)}; }
    static Cell Empty() { return Cell{Kind::Empty, 0, 0}; }
    Cell Text(std::string t) {
        if (t.empty() || !cells_) return Empty();
        cells_->texts.push_back(std::move(t));
        return Cell{Kind::Text, uint32_t(cells_->texts.size() - 1), 0};
    }
    // A cell of shared text `index`: the sheet holds each shared text once, however many of its
    // cells show it, as the file does.
    Cell Shared(uint32_t index) {
        if (g_.shared[index].empty() || !cells_) return Empty();
        if (sheetTexts_.size() <= index) sheetTexts_.resize(index + 1, UINT32_MAX);
        if (sheetTexts_[index] == UINT32_MAX) sheetTexts_[index] = Text(g_.shared[index]).text;
        return Cell{Kind::Text, sheetTexts_[index], 0};
    }

    void Put(size_t row, size_t col, Cell v) {
        if (!cells_) return;
        if (row >= (version_ == 8 ? 65536u : 16384u) || col >= 256)
            throw Unreadable("has a cell outside the sheet (row " + std::to_string(row + 1) + ", column " +
                             std::to_string(col + 1) + ")");
        if (cells_->rows.size() <= row) cells_->rows.resize(row + 1);
        if (cells_->rows[row].size() <= col) cells_->rows[row].resize(col + 1);
        cells_->columns = std::max(cells_->columns, col + 1);
        cells_->rows[row][col] = v;
    }
    void Put(const Record& r, Cell v) { Put(U16(r.body, 0), U16(r.body, 2), v); }

    // The records of a sheet's cells.
    void CellRecord(Record& r) {
        const size_t value = ValueAt();
        switch (r.id) {
            case kInteger2: Need(r, 9); Put(r, Number(U16(r.body, value), FormatOf(r.body), true)); break;
            case kNumber2:
            case kNumber: Need(r, value + 8); Put(r, Number(F64(r.body, value), FormatOf(r.body), false)); break;
            case kRk: {
                Need(r, 10);
                bool whole;
                const double d = RkValue(U32(r.body, 6), whole);
                Put(r, Number(d, FormatOf(r.body), whole));
                break;
            }
            case kMulRk: {  // a run of RK cells, each with its XF, the last column at the end
                Need(r, 6);
                const size_t row = U16(r.body, 0), col = U16(r.body, 2);
                for (size_t k = 0, at = 4; at + 6 <= r.body.size() - 2; ++k, at += 6) {
                    bool whole;
                    const double d = RkValue(U32(r.body, at + 2), whole);
                    Put(row, col + k, Number(d, XfFormat(U16(r.body, at)), whole));
                }
                break;
            }
            case kLabelSst: {
                Need(r, 10);
                const uint32_t index = U32(r.body, 6);
                if (index >= g_.shared.size()) throw Unreadable("has a cell whose shared text is missing");
                if (cells_) Put(r, Shared(index));
                break;
            }
            case kLabel2: {
                Need(r, 8);
                Parts p({r.body.substr(7)});
                if (cells_) Put(r, Text(String(p, 1)));
                break;
            }
            case kLabel:
            case kRString: {  // the formatting runs after an RSTRING's text are left
                Need(r, 8);
                Parts p({r.body.substr(6)});
                if (cells_) Put(r, Text(String(p, 2)));
                break;
            }
            case kBoolErr2:
            case kBoolErr:  // a Boolean, or an error value, which shows nothing
                Need(r, value + 2);
                Put(r, r.body[value + 1] == 0 ? Boolean(r.body[value] != 0) : Empty());
                break;
            case kFormula2:
            case kFormula3:
            case kFormula4: Formula(r); break;
            case kString2:
            case kString: {
                Parts p = version_ == 8 ? Continued(r.body, r) : Parts({r.body});
                if (formulaCell_.first != SIZE_MAX && cells_) {
                    std::string t = String(p, version_ == 2 ? 1 : 2);
                    Put(formulaCell_.first, formulaCell_.second, Text(std::move(t)));
                }
                formulaCell_ = {SIZE_MAX, SIZE_MAX};
                break;
            }
            default: break;
        }
    }

    // A formula cell: the result Excel stored with it. A text result follows in a STRING record.
    void Formula(const Record& r) {
        const size_t value = ValueAt();
        Need(r, value + 8);
        formulaCell_ = {SIZE_MAX, SIZE_MAX};
        if (U16(r.body, value + 6) != 0xFFFF) return Put(r, Number(F64(r.body, value), FormatOf(r.body), false));
        switch (uint8_t(r.body[value])) {
            case 0:
                formulaCell_ = {U16(r.body, 0), U16(r.body, 2)};
                Put(r, Empty());
                break;
            case 1: Put(r, Boolean(r.body[value + 2] != 0)); break;
            default: Put(r, Empty()); break;  // an error value, an empty text
        }
    }

    std::string_view data_;
    int version_;
    Book::Globals& g_;
    Sheet* cells_;
    SheetList* sheets_;
    int nextFormat_ = 0;  // the index of the next FORMAT record of Excel 2.1 to 4.0
    std::pair<size_t, size_t> formulaCell_{SIZE_MAX, SIZE_MAX};  // the cell a STRING record gives its text
    std::vector<uint32_t> sheetTexts_;  // by shared text: its place in the sheet's texts (UINT32_MAX: none yet)
};

bool Book::IsPlainSheet(std::string_view bytes) {
    if (bytes.size() < 4) return false;
    const uint16_t id = U16(bytes, 0);
    return id == kBof2 || id == kBof3 || id == kBof4;
}

Book::Book(std::string bytes, std::string plainName) : bytes_(std::move(bytes)) {
    if (bytes_.size() < 8) throw Unreadable("is not an Excel workbook");
    switch (U16(bytes_, 0)) {
        case kBof2: version_ = 2; break;
        case kBof3: version_ = 3; break;
        case kBof4: version_ = 4; break;
        case kBof8: version_ = U16(bytes_, 4) == 0x0600 ? 8 : 5; break;
        default: throw Unreadable("is not an Excel workbook");
    }
    if (version_ <= 4) {
        // A plain sheet file is its one sheet; its formats come with its cells. Its records are
        // gone through once here, so that a file cut short is refused when it is opened.
        Globals g;
        Scanner(bytes_, version_, g, nullptr, nullptr).Run(0);
        names_.push_back(std::move(plainName));
        offsets_.push_back(0);
        return;
    }
    Scanner::SheetList sheets;
    Scanner(bytes_, version_, globals_, nullptr, &sheets).Run(0);
    for (auto& [name, offset] : sheets) {
        names_.push_back(std::move(name));
        offsets_.push_back(offset);
    }
}

Sheet Book::ReadSheet(size_t index) const {
    if (index >= offsets_.size()) throw Unreadable("has no such sheet");
    Sheet sheet;
    Globals globals = globals_;
    const size_t at = offsets_[index];
    if (at + 4 > bytes_.size() || U16(bytes_, at) != U16(bytes_, 0))
        throw Unreadable("has a sheet '" + names_[index] + "' whose records cannot be found");
    Scanner(bytes_, version_, globals, &sheet, nullptr).Run(at);
    return sheet;
}

std::vector<JetType> ColumnTypes(const Sheet& sheet) {
    std::vector<JetType> types;
    for (size_t c = 0; c < std::max<size_t>(sheet.columns, 1); ++c) {
        Kind kind = Kind::Empty;
        size_t longest = 0;
        for (size_t r = 1; r < sheet.rows.size(); ++r) {
            const Cell& v = sheet.At(r, c);
            if (v.kind == Kind::None || v.kind == Kind::Empty) continue;
            if (v.kind == Kind::Text) {
                const std::string& t = sheet.texts[v.text];
                longest = std::max<size_t>(longest, std::count_if(t.begin(), t.end(), [](char ch) {
                                               return (uint8_t(ch) & 0xC0) != 0x80;  // characters, not bytes
                                           }));
            }
            if (v.kind == kind) continue;
            const bool numbers = (kind == Kind::Whole && v.kind == Kind::Number) || (kind == Kind::Number && v.kind == Kind::Whole);
            kind = kind == Kind::Empty ? v.kind : numbers ? Kind::Number : Kind::Text;
        }
        types.push_back(kind == Kind::Whole     ? kLong
                        : kind == Kind::Number  ? kDouble
                        : kind == Kind::Date    ? kDate
                        : kind == Kind::Boolean ? kBoolean
                        : longest > 255         ? kMemo
                                                : kText);
    }
    return types;
}

}  // namespace xls
