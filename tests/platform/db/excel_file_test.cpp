// Excel workbooks opened with "Excel 3.0;" to "Excel 8.0;": a table per sheet, the first row
// naming the fields, types from the cells, empty cells Null; plain sheet files of the older
// versions; and the files that cannot be read. The workbooks in xls/ are made by xls/make_xls.py (python3-xlwt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/db/reader_frames.h"
#include "tests/support/db_contract.h"
#include "tests/support/fixtures.h"

namespace {

using db::Value;
using testsupport::RowsOf;
using Row = std::vector<Value>;

const std::string kXls = BNS_TESTS_DIR "/platform/db/xls/";

std::vector<Row> Query(db::Database& db, const std::string& sql) {
    return RowsOf(db.OpenRecordset(sql, db::dbOpenSnapshot)->GetRows(1000));
}

using testsupport::DbErrorNumber;

TEST(ExcelFile, Excel97WorkbookIsATablePerSheet) {
    auto db = db::DBEngine::OpenDatabase(kXls + "excel8.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(db->Connect(), "Excel 8.0;");
    EXPECT_EQ(db->TableDefNames(), (std::vector<std::string>{"Cars", "Empty", "Price List"}));
    EXPECT_TRUE(db->QueryDefNames().empty());

    db::TableDef cars = db->TableDefs("cars");
    std::vector<std::pair<std::string, db::FieldType>> fields;
    for (const db::Field& f : cars.Fields) fields.emplace_back(f.Name, f.Type);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, db::FieldType>>{{"Name", db::dbText},
                                                                          {"Doors", db::dbLong},
                                                                          {"Price", db::dbDouble},  // 9800 and 12500.5
                                                                          {"Bought", db::dbDate},
                                                                          {"Note", db::dbMemo},     // 300 characters
                                                                          {"Mixed", db::dbText},    // 1 and "two"
                                                                          {"F7", db::dbText}}));    // no header
    const Value null;
    EXPECT_EQ(Query(*db, "select * from Cars"),
              (std::vector<Row>{
                  {Value("Saab 900"), Value(int32_t(3)), Value(12500.5), Value(db::Date{34471}), Value("red"), Value("1"), Value("x")},
                  {Value("Volvo 240"), Value(int32_t(5)), Value(9800.0), Value(db::Date{32875}), null, Value("two"), null},
                  {Value("K\u00e4fer"), null, Value(1500.25), null, Value(std::string(300, 'x')), null, null}}));
    EXPECT_EQ(Query(*db, "select  Count(*) from Cars where Doors = 3"), (std::vector<Row>{{Value(int32_t(1))}}));

    // A sheet name with a blank; a repeated header is made unique; an empty sheet has one field.
    EXPECT_EQ(Query(*db, "select Item, Item2 from [Price List]"), (std::vector<Row>{{Value("tea"), Value(int32_t(2))}}));
    EXPECT_EQ(db->TableDefs("Empty").Fields.size(), 1u);
    EXPECT_TRUE(Query(*db, "select * from [Empty]").empty());

    EXPECT_EQ(DbErrorNumber([&] { db->Execute("DELETE FROM Cars"); }), 3027);
}

TEST(ExcelFile, Excel5WorkbookReads) {
    auto db = db::DBEngine::OpenDatabase(kXls + "excel5.xls", false, true, "Excel 5.0;");
    EXPECT_EQ(db->TableDefNames(), std::vector<std::string>{"Towns"});
    EXPECT_EQ(Query(*db, "select Town, People from Towns"),
              (std::vector<Row>{{Value("Aarau"), Value(21000.0)}, {Value("Baden"), Value(19500.5)}}));
}

// Plain sheet files of Excel 2.1, 3.0 and 4.0: one table named by the file, dates found by
// their number format, whole numbers as INTEGER or RK records, a blank cell.
TEST(ExcelFile, PlainSheetsOfExcel2To4Read) {
    for (const char* name : {"excel2", "excel3", "excel4"}) {
        SCOPED_TRACE(name);
        auto db = db::DBEngine::OpenDatabase(kXls + name + ".xls", false, true, "Excel 4.0;");
        EXPECT_EQ(db->TableDefNames(), std::vector<std::string>{name});
        db::TableDef sheet = db->TableDefs(name);
        ASSERT_EQ(sheet.Fields.size(), 3u);
        EXPECT_EQ(sheet.Fields[1].Type, db::dbDouble);  // 18000 and 43500.5
        EXPECT_EQ(sheet.Fields[2].Type, db::dbDate);
        EXPECT_EQ(Query(*db, std::string("select Town, People, Founded from ") + name),
                  (std::vector<Row>{{Value("Z\u00fcrich"), Value(18000.0), Value(db::Date{36526})},
                                    {Value("Thun"), Value(43500.5), Value()}}));
    }
    // A sheet cut short in the middle of a record.
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("cut.xls"), testsupport::ReadFile(kXls + "excel3.xls").substr(0, 150));
    std::string text;
    EXPECT_EQ(DbErrorNumber([&] { db::DBEngine::OpenDatabase(dir.Path("cut.xls"), false, true, "Excel 3.0;"); }, &text), 3274);
    EXPECT_NE(text.find("cut.xls"), std::string::npos) << text;
}

TEST(ExcelFile, FilesThatCannotBeReadFailNamingThem) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("notes.xls"), "not a workbook at all, just some text");
    testsupport::WriteFile(dir.Path("new.xls"), std::string("PK\x03\x04", 4) + "zip");
    struct Case {
        std::string file, connect;
        int32_t number;
    };
    const std::vector<Case> cases{
        {kXls + "protected.xls", "Excel 8.0;", 3051},  // no password can open it here
        {dir.Path("notes.xls"), "Excel 8.0;", 3274},
        {dir.Path("new.xls"), "Excel 8.0;", 3170},  // an .xlsx workbook
        {dir.Path("none.xls"), "Excel 8.0;", 3024},
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(DbErrorNumber([&] { db::DBEngine::OpenDatabase(c.file, false, true, c.connect); }, &text), c.number)
            << c.file;
        EXPECT_NE(text.find(c.file), std::string::npos) << text;
    }
    EXPECT_EQ(DbErrorNumber([&] { db::DBEngine::OpenDatabase(dir.path(), false, true, "Paradox 4.X;"); }), 3170);
    EXPECT_EQ(DbErrorNumber([&] { db::DBEngine::OpenDatabase(kXls + "excel8.xls", false, true, "Excel 12.0 Xml;"); }), 3170);
}

// Real workbooks through the layer: formula results as stored, error cells Null, Booleans
// Yes/No where a column holds only them, every sheet listed, empty sheets without rows.
TEST(ExcelFile, RealWorkbooksReadAsStored) {
    BNS_USE_SHARED_FIXTURES(fixtures);
    const std::string xls = fixtures + "xls/";
    auto types = db::DBEngine::OpenDatabase(xls + "types.xls", false, true, "Excel 8.0;");
    std::vector<std::pair<std::string, db::FieldType>> fields;
    for (const db::Field& f : types->TableDefs("guess_me").Fields) fields.emplace_back(f.Name, f.Type);
    EXPECT_EQ(fields, (std::vector<std::pair<std::string, db::FieldType>>{
                          {"blank", db::dbText}, {"boolean", db::dbBoolean}, {"date", db::dbDate}, {"numeric", db::dbDouble}, {"text", db::dbText}}));
    // A column of numbers, texts, Booleans, dates and errors is Text; a formula holds its result.
    const auto smorgasbord = Query(*types, "select [hello world] from smorgasbord");
    ASSERT_EQ(smorgasbord.size(), 19u);
    EXPECT_EQ(smorgasbord[0][0], Value("HELLO WORLD"));
    EXPECT_EQ(smorgasbord[4][0], Value("1.69"));   // =1.3*1.3
    EXPECT_EQ(smorgasbord[7][0], Value("True"));   // a formula's Boolean
    EXPECT_EQ(smorgasbord[9][0], Value("2016-02-26 00:00:00"));  // in the 1904 date system
    EXPECT_EQ(smorgasbord[11][0], Value());        // #N/A
    EXPECT_EQ(Query(*types, "select Count(*) from guess_me where boolean = True"), (std::vector<Row>{{Value(int32_t(2))}}));

    auto missing = db::DBEngine::OpenDatabase(xls + "missing-values.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(Query(*missing, "select y from Sheet1"), (std::vector<Row>{{Value("NA")}, {Value("1")}, {Value("2")}}));

    auto names = db::DBEngine::OpenDatabase(xls + "no-yes-col-names.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(names->TableDefNames(), (std::vector<std::string>{"empty-col-names", "no-col-names", "yes-col-names"}));
    EXPECT_EQ(Query(*names, "select F1, F2 from [empty-col-names]"), (std::vector<Row>{{Value("a"), Value("b")}}));

    auto mini = db::DBEngine::OpenDatabase(xls + "utf8-sheet-names.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(mini->TableDefNames(), (std::vector<std::string>{"\u00b5", "\u2202"}));

    auto empty = db::DBEngine::OpenDatabase(xls + "empty-sheets.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(empty->TableDefs("Sheet2").Fields.size(), 1u);
    EXPECT_TRUE(Query(*empty, "select * from Sheet3").empty());
    EXPECT_EQ(Query(*empty, "select Count(*) from Sheet1"), (std::vector<Row>{{Value(int32_t(23))}}));

    // An Excel 4.0 sheet, whose formats are numbered by their order: its format 28 ("#,##0", a
    // date from Excel 5.0 on) shows numbers, 168184400 among them, which no date can be.
    auto irs = db::DBEngine::OpenDatabase(xls + "testEXCEL_4.xls", false, true, "Excel 4.0;");
    EXPECT_EQ(irs->TableDefNames(), std::vector<std::string>{"testEXCEL_4"});
    EXPECT_EQ(Query(*irs, "select Count(*) from testEXCEL_4"), (std::vector<Row>{{Value(int32_t(162))}}));
    EXPECT_EQ(Query(*irs, "select Count(*) from testEXCEL_4 where F2 = '168184400'"), (std::vector<Row>{{Value(int32_t(1))}}));
    // A workbook with a damaged number format reads all the same.
    auto gov = db::DBEngine::OpenDatabase(xls + "61045_govdocs1_626534.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(Query(*gov, "select Count(*) from Sheet1"), (std::vector<Row>{{Value(int32_t(35))}}));
}

// What a careless or hostile writer leaves: a used range that is the whole sheet (one stray value
// at IV65536) reads as its rows; a field name holding a NUL character and a number shown as a
// date that no date is are refused naming the file, the sheet and the cell.
TEST(ExcelFile, HostileNamesAndUsedRanges) {
    auto stray = db::DBEngine::OpenDatabase(kXls + "stray.xls", false, true, "Excel 8.0;");
    EXPECT_EQ(stray->TableDefs("Used").Fields.size(), 256u);
    EXPECT_EQ(Query(*stray, "select Count(*) from Used"), (std::vector<Row>{{Value(int32_t(65535))}}));
    EXPECT_EQ(Query(*stray, "select Name from Used where F256 = 7"), (std::vector<Row>{{Value()}}));

    auto hostile = db::DBEngine::OpenDatabase(kXls + "hostile.xls", false, true, "Excel 8.0;");
    struct Case {
        const char* sheet;
        const char* says;
    };
    for (const Case& c : {Case{"Names", "NUL"}, Case{"Far", "cell A2"}}) {
        std::string text;
        EXPECT_EQ(DbErrorNumber([&] { Query(*hostile, std::string("select * from ") + c.sheet); }, &text), 3274) << c.sheet;
        for (const std::string& part : {kXls + "hostile.xls", "sheet '" + std::string(c.sheet) + "'", std::string(c.says)})
            EXPECT_NE(text.find(part), std::string::npos) << text;
    }
}

// A text of 10,000 characters in 3,180 cells of a 62 KB workbook, which holds it once: sent
// in every cell, the answer (32 MB) would pass the reader's limit for a file of that size and the
// workbook would be refused as damaged. Every cell reads as it shows.
TEST(ExcelFile, LongTextInManyCellsReads) {
    auto db = db::DBEngine::OpenDatabase(kXls + "shared.xls", false, true, "Excel 8.0;");
    const db::TableDef notes = db->TableDefs("Notes");
    ASSERT_EQ(notes.Fields.size(), 160u);
    EXPECT_EQ(notes.Fields[0].Name, "Kind");
    EXPECT_EQ(notes.Fields[159].Name, "Note159");
    EXPECT_EQ(notes.Fields[1].Type, db::dbMemo);
    std::string note;
    while (note.size() < 10000) note += "A note that every cell of the sheet shows, held once in the workbook. ";
    note.resize(10000);
    std::vector<Row> expected;
    for (int r = 1; r <= 20; ++r) {
        expected.push_back(Row(160, Value(note)));
        expected.back()[0] = Value(r % 2 ? "odd" : "even");
    }
    const std::vector<Row> rows = Query(*db, "select * from Notes");
    EXPECT_EQ(rows.size(), expected.size());
    EXPECT_TRUE(rows == expected);  // not printed: 32 MB of text
}

// A reader's answer that shows a shared text it has not sent cannot be read: the workbook is
// refused as damaged. A script stands in for the reader, answering the book's request with one
// sheet and the sheet's with a text sent as shared text 0 and a row that shows text 0, or 1.
TEST(ExcelFile, SharedTextNotSentIsADamagedAnswer) {
    using namespace db::frames;
    testsupport::TempDir dir;
    const std::string file = dir.Path("book.xls");
    testsupport::WriteFile(file, "stands in for a workbook");
    auto frame = [](Tag tag, const Payload& p) {
        std::string out;
        AppendFrame(out, tag, p.data());
        return out;
    };
    // A shell command that writes `bytes`.
    auto print = [](const std::string& bytes) {
        std::string format;
        char octal[8];
        for (const char b : bytes) {
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(uint8_t(b)));
            format += octal;
        }
        return "printf '" + format + "'\n";
    };
    // The request frame's size: its tag and length, the count of its texts, each text.
    auto requestSize = [](const std::vector<std::string>& words) {
        size_t n = 5 + 4;
        for (const std::string& w : words) n += 4 + w.size();
        return n;
    };
    Payload p;
    p.Put(uint32_t(0));
    p.PutText("Sheet1");
    const std::string book = frame(kTable, p) + frame(kEnd, Payload());
    for (const uint32_t shown : {0u, 1u}) {
        std::string sheet;
        p.clear();
        p.PutText("A shared text");
        sheet += frame(kSharedText, p);
        p.clear();
        p.Put(uint8_t(kText));
        p.PutText("Name");
        sheet += frame(kRow, p);
        p.clear();
        p.Put(uint8_t(db::dbText));
        p.Put(int32_t(255));
        p.PutText("");
        sheet += frame(kField, p);
        p.clear();
        p.Put(uint8_t(kShared));
        p.Put(shown);
        sheet += frame(kRow, p) + frame(kEnd, Payload());
        // The stand-in has read the first byte of the book's request when it runs this.
        const std::string script = dir.Path("reader" + std::to_string(shown));
        testsupport::WriteFile(script, testsupport::ReaderStandIn(
                                           "head -c " + std::to_string(requestSize({"excel-book", file}) - 1) + " >/dev/null\n" +
                                           print(book) + "head -c " + std::to_string(requestSize({"excel-sheet", file, "0"})) +
                                           " >/dev/null\n" + print(sheet)));
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("BNSUITE_READER", script.c_str(), 1);
        std::string text;
        const int32_t number = DbErrorNumber(
            [&] {
                auto db = db::DBEngine::OpenDatabase(file, false, true, "Excel 8.0;");
                EXPECT_EQ(Query(*db, "select Name from Sheet1"), std::vector<Row>{{Value("A shared text")}});
            },
            &text);
        ::unsetenv("BNSUITE_READER");
        if (shown == 0) {
            EXPECT_EQ(number, 0) << text;
        } else {
            EXPECT_EQ(number, 3274) << text;
            EXPECT_NE(text.find(file), std::string::npos) << text;
            EXPECT_NE(text.find("answer cannot be read"), std::string::npos) << text;
        }
    }
}

// A compound file whose sector chains are damaged is refused naming the file, in the reader
// process (the program itself never parses it).
TEST(ExcelFile, DamagedCompoundFileIsRefusedNamingIt) {
    testsupport::TempDir dir;
    std::string bytes = testsupport::ReadFile(kXls + "excel8.xls");
    for (size_t at = 0x4C; at < 0x200 && at < bytes.size(); ++at) bytes[at] = char(0xFE);  // the first FAT sectors
    testsupport::WriteFile(dir.Path("damaged.xls"), bytes);
    testsupport::WriteFile(dir.Path("short.xls"), bytes.substr(0, 600));
    for (const char* name : {"damaged.xls", "short.xls"}) {
        std::string text;
        EXPECT_EQ(DbErrorNumber([&] { db::DBEngine::OpenDatabase(dir.Path(name), false, true, "Excel 8.0;"); }, &text), 3274) << name;
        EXPECT_NE(text.find(dir.Path(name)), std::string::npos) << text;
    }
}

}  // namespace
