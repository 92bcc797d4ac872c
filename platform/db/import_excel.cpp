// Excel workbooks (.xls), read by the file reader process (reader_process.h; its records in
// reader/xls_book.h): one table per sheet, named after the sheet, read the first time a query
// names it. The reader gives each column its type and each cell its own kind; the first row
// names the fields, and a cell whose kind is not its column's (a number in a Text column) is
// written in the column's type here, with the layer's number and date texts.
#include <fmt/format.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <memory>

#include "platform/db/column_types.h"
#include "platform/db/import_database.h"
#include "platform/db/reader_process.h"
#include "platform/vb/strings.h"

namespace db {
namespace {

Error NotExpected(const std::string& file, const std::string& what) {
    return Error(errnum::kNotExpectedFormat,
                 fmt::format("External table is not in the expected format. '{}' {}.", file, what));
}

// What the reader sent in place of an answer.
[[noreturn]] void ThrowFailure(const std::string& file, std::string_view payload) {
    const auto [kind, what] = reader::ReadRefusal(payload);
    if (kind == frames::kEncrypted)
        throw Error(errnum::kCannotOpenFile,
                    fmt::format("Cannot open '{}': the workbook is protected by a password, and protected workbooks "
                                "cannot be read here. Save it without a password and open it again.",
                                file));
    throw NotExpected(file, what);
}

// Asks the reader, under the limits for the file's size; a reader that stops or runs out of
// time on the file makes it a file that cannot be read.
void Ask(const std::string& file, const std::vector<std::string>& args, const reader::FrameHandler& onFrame) {
    struct stat st {};
    const uint64_t size = ::stat(file.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
    try {
        reader::Run(args, reader::LimitsFor(size), [&](frames::Tag tag, std::string_view payload) {
            if (tag == frames::kFailed) ThrowFailure(file, payload);
            onFrame(tag, payload);
        });
    } catch (const reader::Stopped& e) {
        throw NotExpected(file, fmt::format("cannot be read: {}", e.what()));
    }
}

// A cell's text in a Text column: numbers and dates as the layer writes them, Booleans as
// their names.
std::string CellText(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Boolean: return v.AsBool() ? "True" : "False";
        case Value::Kind::Long: return vb::NumberText(v.AsLong());
        case Value::Kind::Double: return vb::NumberText(v.AsDoubleValue());
        case Value::Kind::Date: return DateStorageText(v.AsDate().serial);
        case Value::Kind::Text: return v.AsText();
        default: return "";
    }
}

// The cell in its column's type (the reader chose the type so that every cell fits it).
Value InColumn(Value v, FieldType type) {
    if (v.IsNull()) return v;
    if ((type == dbText || type == dbMemo) && v.kind() != Value::Kind::Text) return Value(CellText(v));
    if (type == dbDouble && v.kind() == Value::Kind::Long) return Value(double(v.AsLong()));
    return v;
}

// "C7": the column letters and row number of a cell, both counted from 0.
std::string CellName(size_t row, size_t column) {
    std::string letters;
    for (size_t c = column + 1; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), char('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The cell as read, when it is a value the layer can hold: a number shown as a date that no date
// can be (a damaged or hostile cell) would fail only as a bare overflow where it is written.
Value Checked(Value v, const std::string& file, const std::string& sheet, size_t row, size_t column) {
    if (v.kind() == Value::Kind::Date && !IsStorableDate(v.AsDate().serial))
        throw NotExpected(file, fmt::format("has a cell {} on sheet '{}' whose number ({}) is shown as a date, but is "
                                            "no date (dates run from the year 1 to 9999)",
                                            CellName(row, column), sheet, v.AsDate().serial));
    return v;
}

// The sheet's fields (named by its first row), then each row as its frame arrives. A row frame
// ends with its last cell that shows something; the rest of it is Null. A text that many cells
// show comes once, before the first row that shows it, and is held until the sheet is read.
void ReadSheet(const std::string& file, const std::string& sheet, size_t index, TableSink& sink) {
    std::vector<Field> fields;
    std::vector<std::string> names, shared;
    bool header = false, started = false;
    size_t rowNumber = 0;  // of the sheet, from 0
    std::vector<Value> row;
    auto start = [&] {
        if (started) return;
        if (names.size() > fields.size()) throw std::out_of_range("a name without a field");
        names.resize(fields.size());
        MakeFieldNamesUnique(names, fmt::format("'{}', sheet '{}'", file, sheet));
        for (size_t k = 0; k < fields.size(); ++k) fields[k].Name = names[k];
        sink.Fields(fields);
        started = true;
    };
    Ask(file, {"excel-sheet", file, std::to_string(index)}, [&](frames::Tag tag, std::string_view payload) {
        frames::Cursor c(payload);
        if (tag == frames::kSharedText) {
            shared.push_back(c.GetText());
        } else if (tag == frames::kField) {
            if (started || !header) throw std::out_of_range("a field out of place");
            Field f;
            f.Type = FieldType(c.Get<uint8_t>());
            f.Size = c.Get<int32_t>();
            fields.push_back(std::move(f));
        } else if (tag == frames::kRow && !header) {
            header = true;
            while (!c.AtEnd()) names.push_back(vb::Trim(CellText(Checked(reader::ReadCell(c, shared), file, sheet, 0, names.size()))));
        } else if (tag == frames::kRow) {
            start();
            ++rowNumber;
            row.clear();
            // The cells after the frame's last are Null, as the sink takes a row cut short.
            while (!c.AtEnd()) {
                if (row.size() == fields.size()) throw std::out_of_range("a row longer than its fields");
                row.push_back(InColumn(Checked(reader::ReadCell(c, shared), file, sheet, rowNumber, row.size()), fields[row.size()].Type));
            }
            sink.Row(row);
        }
    });
    start();
}

class ExcelDatabase : public ImportedDatabase {
public:
    ExcelDatabase(const std::string& file, std::string connect) : ImportedDatabase(file, std::move(connect)) {
        std::vector<std::string> sheets;
        Ask(file, {"excel-book", file}, [&](frames::Tag tag, std::string_view payload) {
            frames::Cursor c(payload);
            if (tag != frames::kTable) return;
            c.Get<uint32_t>();
            sheets.push_back(c.GetText());
        });
        if (sheets.empty()) throw NotExpected(file, "holds no worksheet");
        for (size_t s = 0; s < sheets.size(); ++s) {
            if (sheets[s].find('\0') != std::string::npos)
                throw NotExpected(file, fmt::format("has a sheet (number {} in the workbook) whose name holds a NUL "
                                                    "character, which no table name can hold",
                                                    s + 1));
            const std::string sheet = sheets[s];
            sources_.emplace(vb::UCase(sheet),
                             Source{sheet, [file, sheet, s](TableSink& sink) { ReadSheet(file, sheet, s, sink); }, false, {}});
        }
    }

protected:
    std::map<std::string, Source> Sources() const override { return sources_; }

private:
    std::map<std::string, Source> sources_;
};

}  // namespace

std::shared_ptr<Database> OpenExcelDatabase(const std::string& file, const std::string& connect) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        throw Error(errnum::kFileNotFound, fmt::format("Could not find file '{}'.", file));
    std::ifstream in(file, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    if (in.gcount() == 4 && std::string_view(head, 4) == std::string_view("PK\x03\x04", 4))
        throw Error(errnum::kNoInstallableIsam,
                    fmt::format("Could not find installable ISAM. '{}' is an Excel 2007 or later workbook (.xlsx), "
                                "which cannot be read here; save it as an Excel 97-2003 workbook (.xls).",
                                file));
    return std::make_shared<ExcelDatabase>(file, connect);
}

}  // namespace db
