// Every table of the files Access itself wrote (fixtures/access/real/) and of the made files
// that show what Access writes (an ordinary column with a ResultType property, a calculated
// Memo, rows moved by edits) read through the layer, cell by cell, against what an independent
// reader returns for the same file (fixtures/access/expected/<file>.txt: its README gives the
// format). Rows are compared as sets: a file's row order is no defined order.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/db/column_types.h"
#include "tests/support/db_contract.h"
#include "tests/support/fixtures.h"

namespace {

using db::Value;
using testsupport::DbErrorNumber;

struct ExpectedTable {
    std::string name;
    std::vector<std::pair<std::string, std::string>> columns;  // name, type as the other reader names it
    std::vector<std::vector<std::string>> rows;                 // each cell as the file writes it
    std::string error;                                          // "E": the other reader could not read it
};

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
        parts.push_back(line.substr(from, tab - from));
    parts.push_back(line.substr(from));
    return parts;
}

std::vector<ExpectedTable> ReadExpected(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<ExpectedTable> tables;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> p = Split(line);
        if (p[0] == "=T") tables.push_back({p.at(1), {}, {}, ""});
        else if (tables.empty()) continue;
        else if (p[0] == "C") tables.back().columns.emplace_back(p.at(1), p.at(2));
        else if (p[0] == "R") tables.back().rows.emplace_back(p.begin() + 1, p.end());
        else if (p[0] == "E") tables.back().error = p.at(1);
    }
    return tables;
}

std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
    }
    return out;
}

// The layer's type for the other reader's name of it.
db::FieldType LayerType(const std::string& type) {
    if (type == "LONG") return db::dbLong;
    if (type == "INT") return db::dbInteger;
    if (type == "BYTE") return db::dbByte;
    if (type == "BOOLEAN") return db::dbBoolean;
    if (type == "MONEY") return db::dbCurrency;
    if (type == "FLOAT") return db::dbSingle;
    if (type == "DOUBLE" || type == "NUMERIC") return db::dbDouble;  // decimals read as Double
    if (type == "SHORT_DATE_TIME" || type == "EXT_DATE_TIME") return db::dbDate;
    if (type == "MEMO") return db::dbMemo;
    if (type == "OLE") return db::dbLongBinary;
    if (type == "COMPLEX_TYPE") return db::dbLong;  // an attachment reads as its row's id
    return db::dbText;                               // TEXT, GUID, BIG_INT (its digits)
}

// Our cell as the other reader writes it, or "" when it matches `theirs` (numbers within their
// last digits, dates to the millisecond the layer keeps).
std::string Mismatch(const Value& ours, const std::string& theirs, db::FieldType type) {
    if (type == db::dbLongBinary) return ours.IsNull() ? "" : "an OLE object that is not Null";
    if (theirs == "N") return ours.IsNull() ? "" : "not Null";
    if (ours.IsNull()) return "Null";
    const std::string kind = theirs.substr(0, 2), value = theirs.substr(2);
    if (kind == "B:") {
        if (ours.kind() != Value::Kind::Boolean) return "not a Boolean";
        return ours.AsBool() == (value == "1") ? "" : "the other Boolean";
    }
    if (kind == "D:") {
        if (!ours.IsNumeric()) return "not a number";
        const double expected = std::stod(value.substr(0, value.find('|'))), got = ours.ToDouble();
        return std::fabs(got - expected) <= 1e-12 * std::max(1.0, std::fabs(expected)) ? "" : "the number " + std::to_string(got);
    }
    if (kind == "T:") {
        if (ours.kind() != Value::Kind::Date) return "not a date";
        const auto expected = db::ParseStoredDate(value);
        if (!expected) return "(the expected date cannot be read)";
        const std::string got = db::DateStorageText(ours.AsDate().serial);
        return got == db::DateStorageText(*expected) ? "" : "the date " + got;
    }
    if (ours.kind() != Value::Kind::Text) return "not a text";
    if (kind == "X:") return ours.AsText() == Unescape(value) ? "" : "the text '" + ours.AsText() + "'";
    if (kind == "H:") {
        std::string hex;
        for (unsigned char c : ours.AsText()) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", c);
            hex += two;
        }
        return hex == value ? "" : "the bytes " + hex;
    }
    return "(an expected cell of an unknown kind)";
}

void ExpectTableAsExpected(db::Database& db, const ExpectedTable& t) {
    SCOPED_TRACE("table " + t.name);
    const db::TableDef def = db.TableDefs(t.name);
    ASSERT_EQ(def.Fields.size(), t.columns.size());
    for (size_t c = 0; c < t.columns.size(); ++c) {
        EXPECT_EQ(def.Fields[c].Name, t.columns[c].first);
        EXPECT_EQ(def.Fields[c].Type, LayerType(t.columns[c].second)) << t.columns[c].first;
    }
    const vb::Array<Value> cells = db.OpenRecordset("select * from [" + t.name + "]", db::dbOpenSnapshot)->GetRows(100000);
    const size_t count = size_t(cells.UBound(2) + 1);
    ASSERT_EQ(count, t.rows.size());
    // Each expected row matched by one of ours not matched yet.
    std::vector<bool> used(count, false);
    for (const std::vector<std::string>& row : t.rows) {
        ASSERT_EQ(row.size(), t.columns.size());
        std::string closest;
        bool found = false;
        for (size_t r = 0; r < count && !found; ++r) {
            if (used[r]) continue;
            std::string differs;
            for (size_t c = 0; c < row.size() && differs.empty(); ++c) {
                const std::string m = Mismatch(cells(int32_t(c), int32_t(r)), row[c], def.Fields[c].Type);
                if (!m.empty()) differs = t.columns[c].first + " is " + m + " where " + row[c] + " is expected";
            }
            if (differs.empty()) found = used[r] = true;
            else if (closest.empty() || Mismatch(cells(0, int32_t(r)), row[0], def.Fields[0].Type).empty()) closest = differs;
        }
        EXPECT_TRUE(found) << "no row of ours is " << ::testing::PrintToString(row) << "; " << closest;
    }
}

// Every table of the file (linked ones too) as expected/<expected> says, and nothing else listed.
void ExpectFileAsExpected(const std::string& file, const std::string& expected) {
    SCOPED_TRACE(file);
    const std::vector<ExpectedTable> tables = ReadExpected(expected);
    ASSERT_FALSE(tables.empty()) << expected;
    auto db = db::DBEngine::OpenDatabase(file, false, true, "");
    std::set<std::string> names, listed;
    for (const ExpectedTable& t : tables) names.insert(t.name);
    for (const std::string& n : db->TableDefNames()) listed.insert(n);
    EXPECT_EQ(listed, names);
    for (const ExpectedTable& t : tables) {
        if (!t.error.empty()) continue;  // a link to a file that is not there: below
        ExpectTableAsExpected(*db, t);
    }
}

TEST(AccessExpected, EveryTableReadsAsTheOtherReaderReadsIt) {
    BNS_USE_SHARED_FIXTURES(fixtures);
    const std::string access = fixtures + "access/";
    const struct {
        const char* file;
        const char* expected;
    } files[] = {
        {"real/linkeeTest.accdb", "linkeeTest.accdb.txt"},
        // linkeeTest.accdb lies beside it: its link (to Z:\jackcess_test\...) is found there.
        {"real/linkerTestV2007.accdb", "linkerTestV2007.accdb.resolved.txt"},
        {"real/overflowTestV2003.mdb", "overflowTestV2003.mdb.txt"},
        {"real/calcFieldTestV2010.accdb", "calcFieldTestV2010.accdb.txt"},
        {"real/extDateTestV2019.accdb", "extDateTestV2019.accdb.txt"},
        {"made/resultType0.accdb", "resultType0.accdb.txt"},
        {"made/calcMemo.accdb", "calcMemo.accdb.txt"},
        {"made/overflow.mdb", "overflow.mdb.txt"},
        {"made/overflow.accdb", "overflow.accdb.txt"},
    };
    for (const auto& f : files) ExpectFileAsExpected(access + f.file, access + "expected/" + f.expected);
    // Nothing in real/ is left out of the list above.
    size_t real = 0;
    for (const auto& entry : std::filesystem::directory_iterator(access + "real")) real += entry.is_regular_file();
    EXPECT_EQ(real, 5u);
}

// Alone, the linking file's local table reads, and its link fails naming the file it links to.
TEST(AccessExpected, LinkWhoseFileIsAbsentIsRefusedNamingIt) {
    BNS_USE_SHARED_FIXTURES(fixtures);
    testsupport::TempDir dir;
    const std::string file = dir.Path("linkerTestV2007.accdb");
    testsupport::WriteFile(file, testsupport::ReadFile(fixtures + "access/real/linkerTestV2007.accdb"));
    const std::vector<ExpectedTable> tables = ReadExpected(fixtures + "access/expected/linkerTestV2007.accdb.txt");
    auto db = db::DBEngine::OpenDatabase(file, false, true, "");
    for (const ExpectedTable& t : tables) {
        if (t.error.empty()) {
            ExpectTableAsExpected(*db, t);
            continue;
        }
        std::string text;
        EXPECT_EQ(DbErrorNumber([&] { db->OpenRecordset(t.name, db::dbOpenSnapshot); }, &text), 3024) << t.name;
        EXPECT_NE(text.find("linkeeTest.accdb"), std::string::npos) << text;
        EXPECT_NE(text.find("'" + t.name + "'"), std::string::npos) << text;
    }
}

}  // namespace
