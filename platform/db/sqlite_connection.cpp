// The SQLite connection: opening a file with Jet's errors for a missing, foreign or damaged
// one, the cache of prepared statements (the engines send the same count texts many times),
// the mapping of SQLite's result codes to Jet's errors, and the cell conversions.
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/db/column_types.h"
#include "platform/db/import_formats.h"
#include "platform/db/sqlite_backend.h"

namespace db::sqlite {
namespace {

// Limit on the statements Release keeps in idle_. When a 65th is parked, the one at the back is
// finalized; that is the one released longest ago.
constexpr size_t kMaxIdleStatements = 64;

// The db::Error a SQL function raised on this thread, until the statement's failure is reported
// (SQLite runs a statement's functions on the thread that steps it).
thread_local std::optional<Error> functionError;

// Sends a number through float so it reads back at single precision: 0.1 comes back as
// 0.100000001490116…. Text, blobs and NULL pass through unchanged.
void JetSingle(sqlite3_context* ctx, int, sqlite3_value** argv) {
    int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT)
        sqlite3_result_double(ctx, double(float(sqlite3_value_double(argv[0]))));
    else
        sqlite3_result_value(ctx, argv[0]);
}

// Numbers are taken as serials already. Text is parsed by ParseStoredDate and yields NULL when it
// does not parse, and NULL or a blob yields NULL.
void JetDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
    switch (sqlite3_value_type(argv[0])) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: sqlite3_result_double(ctx, sqlite3_value_double(argv[0])); return;
        case SQLITE_TEXT: {
            auto serial = ParseStoredDate(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
            if (serial) sqlite3_result_double(ctx, *serial);
            else sqlite3_result_null(ctx);
            return;
        }
        default: sqlite3_result_null(ctx);
    }
}

// An integer that fits in 32 bits stays int32; a wider one becomes a double. 2147483647 stays
// int32, while 2147483648 becomes 2147483648.0.
Value NumberOf(int64_t i) {
    if (i >= INT32_MIN && i <= INT32_MAX) return Value(int32_t(i));
    return Value(double(i));
}

// The length comes from sqlite3_column_bytes after the text call, so embedded NUL bytes are kept.
// A NULL pointer gives an empty string.
std::string TextOf(sqlite3_stmt* stmt, int index) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(stmt, index)));
}

// The folder SQLite writes its temporary files to (a temporary database that outgrows its
// cache, the sorts of a large query): the first of the folders it tries that can be written.
std::string TemporaryFolder() {
    // Entries that are null, such as an unset variable or an unset sqlite3_temp_directory, are
    // skipped by the loop's check.
    std::vector<const char*> folders{sqlite3_temp_directory, std::getenv("SQLITE_TMPDIR"), std::getenv("TMPDIR"),
                                     "/var/tmp", "/usr/tmp", "/tmp", "."};
    for (const char* folder : folders) {
        struct stat st {};
        if (folder && ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder, W_OK | X_OK) == 0)
            return folder;
    }
    return ".";
}

}  // namespace

// The connection owns the handle from here on, even one whose open failed, and the destructor
// closes it.
Connection::Connection(sqlite3* handle, std::string name) : db_(handle), name_(std::move(name)) {}

Connection::~Connection() {
    // Idle statements are finalized first; sqlite3_close_v2 would otherwise leave the close
    // pending while they live.
    for (sqlite3_stmt* s : idle_) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
}

// An idle statement whose text matches sql exactly is reused. Otherwise a new one is prepared, and
// a failed prepare throws through Fail. Every statement returned must come back through Release.
sqlite3_stmt* Connection::Acquire(const std::string& sql) {
    for (auto it = idle_.begin(); it != idle_.end(); ++it)
        if (sql == sqlite3_sql(*it)) {
            sqlite3_stmt* s = *it;
            idle_.erase(it);
            return s;
        }
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), int(sql.size()), SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) Fail(rc);
    return s;
}

void Connection::Release(sqlite3_stmt* stmt) {
    if (!stmt) return;
    // Reset and cleared bindings mean the next Acquire gets the statement at its start, with every
    // parameter NULL.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    // The newest goes to the front, so Acquire's front-to-back search meets recently used texts
    // first and the back holds the oldest.
    idle_.push_front(stmt);
    if (idle_.size() > kMaxIdleStatements) {
        sqlite3_finalize(idle_.back());
        idle_.pop_back();
    }
}

void Connection::Run(const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
    // The message sqlite3_exec allocated is freed and never used; Fail reads the text again with
    // sqlite3_errmsg.
    sqlite3_free(message);
    if (rc != SQLITE_OK) Fail(rc);
}

int64_t Connection::SchemaVersion() {
    Statement s(*this, "PRAGMA schema_version");
    s.Step();
    return sqlite3_column_int64(s.get(), 0);
}

// Always throws. A pending function error is swapped out, which clears it either way. It is
// rethrown only when its description equals the connection's current message, meaning this failure
// came from its sqlite3_result_error; otherwise it is dropped.
void Connection::Fail(int rc) const {
    const char* message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (functionError) {
        std::optional<Error> raised;
        raised.swap(functionError);
        if (raised->description() == message) throw *raised;
    }
    // Masking to the low byte maps an extended code to its primary one, so
    // SQLITE_CONSTRAINT_UNIQUE is handled as SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
        case SQLITE_CORRUPT:
            throw Error(errnum::kDamaged,
                        fmt::format("Cannot open database '{}'. It may not be a database that your application "
                                    "recognizes, or the file may be corrupt.",
                                    name_));
        case SQLITE_NOTADB: throw Error(errnum::kNotDatabase, fmt::format("Unrecognized database format '{}'.", name_));
        case SQLITE_READONLY: throw Error(3027, "Cannot update. Database or object is read-only.");
        case SQLITE_BUSY:
        case SQLITE_LOCKED: throw Error(3045, fmt::format("Could not use '{}'; file already in use.", name_));
        case SQLITE_FULL:
            throw Error(3035, fmt::format("System resource exceeded: the disk is full: no room was left in {}. Free "
                                          "space there (or set TMPDIR to a folder on a larger disk) and try again.",
                                          name_.empty() || name_ == ":memory:"
                                              ? fmt::format("the temporary folder '{}'", TemporaryFolder())
                                              : fmt::format("'{}' or the temporary folder '{}'", name_,
                                                            TemporaryFolder())));
        case SQLITE_NOMEM:
            throw Error(3035, "System resource exceeded: memory is short (the database ran out of memory). Close "
                              "other programs and try again.");
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            throw Error(3051, fmt::format("The database engine cannot open the file '{}'. It is already opened "
                                          "exclusively by another user, or you need permission to view its data.",
                                          name_));
        // SQLite's own text is kept here so the failing constraint is shown.
        case SQLITE_CONSTRAINT: throw Error(3022, fmt::format("The changes were not successful: {}.", message));
        default: throw Error(3000, fmt::format("Database error in '{}': {}.", name_, message));
    }
}

void Statement::Bind(const std::vector<Value>& params) {
    // Parameters bind by position from 1: params[0] goes to ?1.
    for (size_t i = 0; i < params.size(); ++i) BindValue(stmt_, int(i) + 1, params[i]);
}

bool Statement::Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Fail throws, so Step returns only true for a row or false when done.
    conn_->Fail(rc);
}

// Double quotes inside the name are doubled: a"b becomes "a""b".
std::string QuoteName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

void BindValue(sqlite3_stmt* stmt, int index, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Null: sqlite3_bind_null(stmt, index); break;
        case Value::Kind::Boolean: sqlite3_bind_int(stmt, index, v.AsBool() ? 1 : 0); break;
        case Value::Kind::Integer: sqlite3_bind_int(stmt, index, v.AsInteger()); break;
        case Value::Kind::Long: sqlite3_bind_int(stmt, index, v.AsLong()); break;
        case Value::Kind::Single: sqlite3_bind_double(stmt, index, double(v.AsSingle())); break;
        case Value::Kind::Double: sqlite3_bind_double(stmt, index, v.AsDoubleValue()); break;
        // Dates are stored as text made by DateStorageText; ReadCell and jet_date parse that text
        // back.
        case Value::Kind::Date: {
            std::string text = DateStorageText(v.AsDate().serial);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because text dies at
            // the end of this case.
            sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case Value::Kind::Text:
            sqlite3_bind_text(stmt, index, v.AsText().data(), int(v.AsText().size()), SQLITE_TRANSIENT);
            break;
    }
}

// Untyped columns keep the storage's kind. A type it cannot read gives nullopt, and ReadCell then
// falls back to text. For example, 40000 in a dbInteger column exceeds INT16_MAX and becomes int32
// through NumberOf.
std::optional<Value> ReadNumber(bool integer, int64_t i, double d, FieldType type, bool typed) {
    if (!typed) return integer ? NumberOf(i) : Value(d);
    switch (type) {
        // Any non-zero value, 0.5 included, reads as True.
        case dbBoolean: return Value(d != 0);
        case dbByte:
        case dbInteger:
            if (integer) {
                if (i >= INT16_MIN && i <= INT16_MAX) return Value(int16_t(i));
                return NumberOf(i);
            }
            return Value(d);
        case dbLong: return integer ? NumberOf(i) : Value(d);
        case dbSingle: return Value(float(d));
        case dbDouble:
        case dbCurrency: return Value(d);
        case dbDate: return Value(Date{d});
        default: return std::nullopt;
    }
}

Value ReadCell(sqlite3_stmt* stmt, int index, FieldType type, bool typed) {
    const int storage = sqlite3_column_type(stmt, index);
    if (storage == SQLITE_NULL) return Value();
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        const bool integer = storage == SQLITE_INTEGER;
        const int64_t i = integer ? sqlite3_column_int64(stmt, index) : 0;
        if (auto v = ReadNumber(integer, i, sqlite3_column_double(stmt, index), type, typed)) return *v;
    } else if (typed && type == dbDate && storage == SQLITE_TEXT) {
        std::string text = TextOf(stmt, index);
        if (auto serial = ParseStoredDate(text)) return Value(Date{*serial});
        return Value(std::move(text));
    }
    // Texts, and whatever a column holds that its type cannot read, come back as text: a cell
    // that does not fit its declared type is shown as it is, never lost.
    return Value(TextOf(stmt, index));
}

void ResultError(sqlite3_context* ctx, const Error& e) {
    // The error is recorded before it is reported so Fail can match it by its description and
    // rethrow it unchanged.
    functionError = e;
    sqlite3_result_error(ctx, e.description().c_str(), -1);
}

void RegisterFunctions(sqlite3* db) {
    // The deterministic and innocuous flags let SQLite use the functions in indexes and schema
    // expressions.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function(db, "jet_single", 1, flags, nullptr, GuardedFunction<JetSingle>, nullptr, nullptr);
    sqlite3_create_function(db, "jet_date", 1, flags, nullptr, GuardedFunction<JetDate>, nullptr, nullptr);
}

// A file is checked before SQLite opens it. A missing file is an error unless create is set, and
// an existing one is refused when create is set.
std::shared_ptr<Connection> OpenConnection(const std::string& name, bool readOnly, bool create, bool verify) {
    const bool memory = name == ":memory:" || name.empty();  // "": a temporary database
    if (!memory) {
        struct stat st {};
        // A failed stat or a directory is treated as missing. EACCES is reported as a failure to
        // read instead of as not found.
        if (::stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            if (!create && errno == EACCES) FailToRead(name, errno);
            if (!create) throw Error(errnum::kFileNotFound, fmt::format("Could not find file '{}'.", name));
        } else {
            if (create) throw Error(3204, "Database already exists.");
            // An empty file or one without SQLite's header is not ours; opening it would quietly
            // turn an empty file into a database, or fail later with a less helpful text.
            char header[16] = {};
            std::ifstream in(name, std::ios::binary);
            if (!in) FailToRead(name, errno);
            in.read(header, sizeof header);
            // The 16 bytes compared include the terminating NUL of the literal.
            if (in.gcount() < 16 || std::memcmp(header, "SQLite format 3", 16) != 0)
                throw Error(errnum::kNotDatabase, fmt::format("Unrecognized database format '{}'.", name));
        }
    }
    sqlite3* handle = nullptr;
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | (create ? SQLITE_OPEN_CREATE : 0) |
                SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    // The Connection is made before rc is checked so that Fail can read the handle's message and
    // the handle is closed when the error unwinds.
    auto conn = std::make_shared<Connection>(handle, name);
    if (rc != SQLITE_OK) conn->Fail(rc);
    // Extended codes are turned off so results carry primary codes; Fail masks them as well.
    sqlite3_extended_result_codes(handle, 0);
    // A locked file is retried for up to 5000 ms before SQLITE_BUSY reaches Fail as "file already
    // in use".
    sqlite3_busy_timeout(handle, 5000);
    // Functions are registered per handle, so each connection needs this call.
    RegisterFunctions(handle);
    // Reading the schema now reports a damaged or foreign file at the open, where the programs
    // offer the repair, not at the first query.
    if (verify) conn->Run("SELECT count(*) FROM sqlite_master");
    if (create) conn->Run("PRAGMA user_version = 1");  // writes the header: the file is a database now
    return conn;
}

}  // namespace db::sqlite
