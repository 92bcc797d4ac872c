// What the first count queries on a large table cost in time and memory, one query a process so
// that the process's peak resident memory is the query's (count_memory.sh runs it under
// /usr/bin/time -v, through the in-memory copy and with BNSUITE_COUNTING=sqlite).
//
//     count_memory_bench make DIR [ROWS]
//         writes the tables once: DIR/unique.db, a table T of ROWS rows (default 1,000,000) with
//         a unique 42-character text ID and four small columns A (INTEGER, 5 values), B (text,
//         5 words), C (INTEGER, 10 values), D (text, 3 words); DIR/wide.db, the same ID and 199
//         small columns F001..F199 (INTEGER and text by turns); and each as a delimited text
//         file in a folder of its own (DIR/unique_text/T.csv, DIR/wide_text/T.csv).
//     count_memory_bench query SOURCE QUERY...
//         opens SOURCE (a .db file, or a folder of text files), sends each query in turn (a
//         name below or an SQL text), reads its result whole and prints the seconds it took, the
//         rows it returned and a checksum of its cells; then the first query once more.
//
// Queries by name: "count" select Count(*) from T; "pair" the group count of A and B; "id" the
// group count of ID (a million groups); "pairwhere" the count of A and B where C = 3.
#include <fmt/format.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/db/database.h"
#include "platform/db/value_text.h"

namespace {

constexpr int kWideColumns = 199;
const char* const kWords[] = {"alpha", "Bravo", "charlie", "delta", "echo"};

// The unique ID of row r: 42 characters, in no order the rows come in.
std::string IdOf(int r, int rows) {
    const uint64_t n = (uint64_t(r) * 2654435761u) % uint64_t(rows);
    const uint64_t h = (n + 1) * 0x9E3779B97F4A7C15ull;
    return fmt::format("C{:08d}-{:016x}{:016x}", n, h, h ^ 0xD1B54A32D192ED03ull);
}

std::string SmallCell(int column, int r, bool text) {
    const uint32_t h = uint32_t((uint64_t(r) * 0x9E3779B1u + uint64_t(column) * 0x85EBCA77u) >> 7);
    if (text) return kWords[h % (column % 2 ? 3 : 5)];
    return std::to_string(h % uint32_t(column % 3 ? 5 : 10));
}

struct Shape {
    std::vector<std::string> names;
    std::vector<bool> text;
};

Shape UniqueShape() { return {{"ID", "A", "B", "C", "D"}, {true, false, true, false, true}}; }

Shape WideShape() {
    Shape s{{"ID"}, {true}};
    for (int c = 1; c <= kWideColumns; ++c) {
        s.names.push_back(fmt::format("F{:03d}", c));
        s.text.push_back(c % 2 == 0);
    }
    return s;
}

// Row r's cells in the shape's columns.
void Cells(const Shape& s, int r, int rows, std::vector<std::string>& out) {
    out.clear();
    out.push_back(IdOf(r, rows));
    if (s.names.size() == 5) {
        // A and C as the pair and the filter, B and D as texts.
        const uint32_t h = uint32_t((uint64_t(r) * 0x9E3779B1u) >> 5);
        out.push_back(std::to_string(h % 5));
        out.push_back(kWords[(h / 5) % 5]);
        out.push_back(std::to_string((h / 25) % 10));
        out.push_back(kWords[(h / 250) % 3]);
        return;
    }
    for (size_t c = 1; c < s.names.size(); ++c) out.push_back(SmallCell(int(c), r, s.text[c]));
}

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

void WriteDb(const std::string& file, const Shape& s, int rows) {
    std::filesystem::remove(file);
    sqlite3* db = nullptr;
    Check(sqlite3_open((file + ".part").c_str(), &db), db);
    std::string create = "CREATE TABLE T (", insert = "INSERT INTO T VALUES (";
    for (size_t c = 0; c < s.names.size(); ++c) {
        create += fmt::format("{}\"{}\" {}", c ? ", " : "", s.names[c], s.text[c] ? "VARCHAR(50)" : "INTEGER");
        insert += c ? ", ?" : "?";
    }
    Check(sqlite3_exec(db, (create + ")").c_str(), nullptr, nullptr, nullptr), db);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr), db);
    std::vector<std::string> cells;
    for (int r = 0; r < rows; ++r) {
        Cells(s, r, rows, cells);
        for (size_t c = 0; c < cells.size(); ++c) {
            if (s.text[c]) sqlite3_bind_text(st, int(c) + 1, cells[c].data(), int(cells[c].size()), SQLITE_STATIC);
            else sqlite3_bind_int64(st, int(c) + 1, std::stoll(cells[c]));
        }
        Check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    std::filesystem::rename(file + ".part", file);
}

void WriteText(const std::string& folder, const Shape& s, int rows) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + ".part");
    std::FILE* f = std::fopen((folder + ".part/T.csv").c_str(), "wb");
    for (size_t c = 0; c < s.names.size(); ++c) std::fprintf(f, "%s%s", c ? "," : "", s.names[c].c_str());
    std::fputs("\r\n", f);
    std::vector<std::string> cells;
    for (int r = 0; r < rows; ++r) {
        Cells(s, r, rows, cells);
        for (size_t c = 0; c < cells.size(); ++c) std::fprintf(f, "%s%s", c ? "," : "", cells[c].c_str());
        std::fputs("\r\n", f);
    }
    std::fclose(f);
    std::filesystem::rename(folder + ".part", folder);
}

std::string QueryText(const std::string& name) {
    if (name == "count") return "select Count(*) from T";
    if (name == "pair") return "select  Count(*) , A, B from T group by A,B";
    if (name == "id") return "select  Count(*) , ID from T group by ID";
    if (name == "pairwhere") return "select  Count(*) , A, B from T where C = 3 group by A,B";
    if (name == "widepair") return "select  Count(*) , F001, F002 from T group by F001,F002";
    if (name == "wideid") return "select  Count(*) , ID, F001 from T group by ID,F001";
    return name;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void Run(db::Database& d, const std::string& sql) {
    const auto start = std::chrono::steady_clock::now();
    auto rs = d.OpenRecordset(sql, db::dbOpenForwardOnly);
    vb::Array<db::Value> block = rs->GetRows(100000000);
    rs->Close();
    const double s = Seconds(start);
    uint64_t sum = 1469598103934665603ull;
    int64_t rows = 0;
    if (block.dims() == 2) {
        rows = block.UBound(2) - block.LBound(2) + 1;
        for (int32_t r = block.LBound(2); r <= block.UBound(2); ++r)
            for (int32_t c = block.LBound(1); c <= block.UBound(1); ++c) {
                const db::Value& v = block(c, r);
                const std::string t = v.IsNull() ? "" : db::ValueText(v);
                for (char ch : t) sum = (sum ^ uint8_t(ch)) * 1099511628211ull;
                sum = (sum ^ (0x100u + unsigned(v.kind()))) * 1099511628211ull;
            }
    }
    std::printf("%8.3f s %9lld rows  %016llx  %s\n", s, (long long)rows, (unsigned long long)sum, sql.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "make" && argc >= 3) {
            const std::string dir = argv[2];
            const int rows = argc > 3 ? std::stoi(argv[3]) : 1000000;
            std::filesystem::create_directories(dir);
            if (!std::filesystem::exists(dir + "/unique.db")) WriteDb(dir + "/unique.db", UniqueShape(), rows);
            if (!std::filesystem::exists(dir + "/unique_text")) WriteText(dir + "/unique_text", UniqueShape(), rows);
            if (!std::filesystem::exists(dir + "/wide.db")) WriteDb(dir + "/wide.db", WideShape(), rows);
            if (!std::filesystem::exists(dir + "/wide_text")) WriteText(dir + "/wide_text", WideShape(), rows);
            return 0;
        }
        if (mode == "query" && argc >= 4) {
            const std::string source = argv[2];
            const auto start = std::chrono::steady_clock::now();
            std::shared_ptr<db::Database> d = std::filesystem::is_directory(source)
                                                  ? db::DBEngine::OpenDatabase(source, false, true, "Text;")
                                                  : db::DBEngine::OpenDatabase(source, false, true);
            std::printf("%8.3f s open\n", Seconds(start));
            for (int a = 3; a < argc; ++a) Run(*d, QueryText(argv[a]));
            Run(*d, QueryText(argv[3]));  // again, from the copy the first one made
            d->Close();
            return 0;
        }
        std::fprintf(stderr, "usage: count_memory_bench make DIR [ROWS] | query SOURCE QUERY...\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "count_memory_bench: %s\n", e.what());
        return 1;
    }
}
