// Reading columns into the store: what the table's definition says of it when the store is made,
// then, as queries name them, each column's stored values numbered in the order the SQLite path
// sorts them, and every row recoded to those numbers.
#include "platform/db/column_store_internal.h"

#include <array>

namespace db::sqlite {
namespace {

// SQLite's affinity of a declared column type: the last four letters seen decide, "INT"
// anywhere wins at once, and a type without a name has none (blob).
Affinity AffinityOf(const std::string& declared) {
    if (declared.empty()) return Affinity::Blob;
    auto word = [](const char (&w)[5]) {
        return (uint32_t(uint8_t(w[0])) << 24) | (uint32_t(uint8_t(w[1])) << 16) | (uint32_t(uint8_t(w[2])) << 8) |
               uint32_t(uint8_t(w[3]));
    };
    Affinity aff = Affinity::Numeric;
    uint32_t h = 0;
    for (char c : declared) {
        h = (h << 8) + FoldLower(c);
        if (h == word("char") || h == word("clob") || h == word("text")) {
            aff = Affinity::Text;
        } else if (h == word("blob") && (aff == Affinity::Numeric || aff == Affinity::Real)) {
            aff = Affinity::Blob;
        } else if ((h == word("real") || h == word("floa") || h == word("doub")) && aff == Affinity::Numeric) {
            aff = Affinity::Real;
        } else if ((h & 0x00FFFFFF) == ((uint32_t('i') << 16) | (uint32_t('n') << 8) | uint32_t('t'))) {
            return Affinity::Integer;
        }
    }
    return aff;
}

std::string RowidName(const sql::TableInfo& table) {
    for (const char* name : {"rowid", "_rowid_", "oid"})
        if (table.Find(name) < 0) return name;
    return "";
}

std::string Text(sqlite3_stmt* s, int index) {
    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    return std::string(p ? p : "", size_t(sqlite3_column_bytes(s, index)));
}

// Whether two texts hold the same bytes, without a library call for the short texts most
// fields hold: whole words compared, the last one overlapping the one before.
[[gnu::always_inline]] inline bool SameBytes(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char *x = a.data(), *y = b.data();
    auto word = [](const char* p, auto w) {
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    if (n >= 8) {
        for (size_t at = 0; at + 8 < n; at += 8)
            if (word(x + at, uint64_t()) != word(y + at, uint64_t())) return false;
        return word(x + n - 8, uint64_t()) == word(y + n - 8, uint64_t());
    }
    if (n >= 4) return word(x, uint32_t()) == word(y, uint32_t()) && word(x + n - 4, uint32_t()) == word(y + n - 4, uint32_t());
    for (size_t at = 0; at < n; ++at)
        if (x[at] != y[at]) return false;
    return true;
}

uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

// ---- the pieces a column is kept in ----

void Codes::Widen(uint32_t code) {
    if (width_ == 1) {
        w16_.assign(w8_.begin(), w8_.end());
        w8_ = std::vector<uint8_t>();
        width_ = 2;
        limit_ = 0xFFFF;
    }
    if (width_ == 2 && code > limit_) {
        w32_.assign(w16_.begin(), w16_.end());
        w16_ = std::vector<uint16_t>();
        width_ = 4;
        limit_ = UINT32_MAX;
    }
}

void Codes::Recode(const std::vector<uint32_t>& to, size_t distinct) {
    // A new code is below `distinct`, which is at most the number of old codes: it fits.
    if (width_ == 1)
        for (uint8_t& c : w8_) c = uint8_t(to[c]);
    else if (width_ == 2)
        for (uint16_t& c : w16_) c = uint16_t(to[c]);
    else
        for (uint32_t& c : w32_) c = to[c];
    const int width = distinct <= 0x100 ? 1 : distinct <= 0x10000 ? 2 : 4;
    if (width_ == 4 && width == 2) w16_.assign(w32_.begin(), w32_.end());
    if (width_ == 4 && width == 1) w8_.assign(w32_.begin(), w32_.end());
    if (width_ == 2 && width == 1) w8_.assign(w16_.begin(), w16_.end());
    if (width < width_) {
        if (width_ == 4) w32_ = std::vector<uint32_t>();
        else w16_ = std::vector<uint16_t>();
        width_ = width;
        limit_ = width == 1 ? 0xFF : 0xFFFF;
    }
    w8_.shrink_to_fit();
    w16_.shrink_to_fit();
    w32_.shrink_to_fit();
}

void ByteBlock::Append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) {
        const size_t capacity = std::max({capacity_ * 2, size_ + bytes.size(), size_t(4096)});
        char* grown = static_cast<char*>(std::realloc(data_, capacity));
        if (!grown) throw std::bad_alloc();
        data_ = grown;
        capacity_ = capacity;
    }
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void ByteBlock::Fit() {
    if (size_ == capacity_ || size_ == 0) return;
    if (char* fitted = static_cast<char*>(std::realloc(data_, size_))) {
        data_ = fitted;
        capacity_ = size_;
    }
}

// ---- the store of a table ----

std::unique_ptr<ColumnStore> ColumnStore::Load(Connection& conn, const sql::TableInfo& table,
                                               std::shared_ptr<CountingStats> stats, std::string& why) {
    {
        // Texts are compared as UTF-8 bytes; a UTF-16 file would order them differently.
        Statement s(conn, "PRAGMA encoding");
        if (!s.Step() || Text(s.get(), 0) != "UTF-8") {
            why = "the database is not UTF-8";
            return nullptr;
        }
    }
    auto store = std::unique_ptr<ColumnStore>(new ColumnStore());
    store->table_->stats = std::move(stats);
    store->table_->name = table.name;
    store->table_->rowid = RowidName(table);
    if (store->table_->rowid.empty()) {
        why = "the table's row id has no name";
        return nullptr;
    }
    for (size_t c = 0; c < table.columns.size(); ++c) {
        Column& col = store->columns_.emplace_back();
        col.name = table.columns[c].name;
        col.type = table.columns[c].type;
        col.typed = table.columns[c].typed;
        sql::BoundExpr e;
        e.kind = sql::BoundExpr::Kind::Column;
        e.type = col.type;
        e.typed = col.typed;
        col.ci = sql::IsCaseInsensitive(e);
        col.jetBoolean = sql::IsJetBoolean(e);
        col.single = col.typed && col.type == dbSingle;
    }
    {
        Statement s(conn, "SELECT name, type FROM pragma_table_info(?1)");
        BindValue(s.get(), 1, Value(table.name));
        size_t c = 0;
        while (s.Step()) {
            if (c >= table.columns.size() || !sql::SameName(Text(s.get(), 0), table.columns[c].name)) {
                why = "the table changed while it was read";
                return nullptr;
            }
            store->columns_[c++].affinity = AffinityOf(Text(s.get(), 1));
        }
        if (c != table.columns.size()) {
            why = "the table changed while it was read";
            return nullptr;
        }
    }
    {
        // An index can give SQLite a scan in index order, and a floating sum then adds in
        // another order than the row ids'.
        Statement s(conn, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE NOCASE");
        BindValue(s.get(), 1, Value(table.name));
        store->visitOrderKnown_ = !s.Step();
    }
    return store;
}

std::vector<int> ColumnStore::ColumnsOf(const sql::BoundSelect& q) {
    std::vector<int> out;
    auto walk = [&](const sql::BoundExpr& e, auto& self) -> void {
        if (e.kind == sql::BoundExpr::Kind::Column && e.column >= 0) out.push_back(e.column);
        for (const sql::BoundExpr& a : e.args) self(a, self);
    };
    for (const sql::BoundItem& it : q.items) walk(it.expr, walk);
    if (q.where) walk(*q.where, walk);
    for (const sql::GroupKey& g : q.groupBy) walk(g.expr, walk);
    for (const sql::OrderKey& o : q.orderBy) walk(o.expr, walk);
    return out;
}

// One column's values while the table is read: each distinct stored value once (found again
// through an open-addressing table of value numbers), and each row's value number.
struct ColumnStore::Reader {
    Dictionary values;
    Codes ids;
    std::vector<uint32_t> slots = std::vector<uint32_t>(64, 0);  // value number + 1; 0: free
    int64_t nullId = -1;
    bool blob = false;
    bool nulInText = false;
    std::vector<std::pair<uint32_t, std::string>> numberTexts;

    // The values met last, found again by their bytes without the dictionary: a column of a
    // few values finds every row's here. `tag` is a text's length, or kNumber plus a number's
    // class; a text of more than eight bytes is not kept.
    struct Recent {
        uint64_t key = 0;
        uint32_t tag = UINT32_MAX;
        uint32_t v = 0;
    };
    static constexpr uint32_t kNumber = 0x100;
    std::array<Recent, 64> recent{};
    Recent& RecentFor(uint64_t key, uint32_t tag) { return recent[size_t(Mix(key ^ tag) >> 58)]; }
    // A text of at most eight bytes as one word: with its length, the bytes it holds.
    static uint64_t ShortKey(const char* p, size_t n) {
        if (n >= 4) {
            uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            return lo | (uint64_t(hi) << 32);
        }
        if (n == 0) return 0;
        return uint64_t(uint8_t(p[0])) | (uint64_t(uint8_t(p[n / 2])) << 8) | (uint64_t(uint8_t(p[n - 1])) << 16);
    }

    static uint64_t HashOf(Cell::Class cls, uint64_t word) { return Mix(word + uint64_t(cls) * 0x9E3779B97F4A7C15ull); }
    static uint64_t HashOf(std::string_view text) {
        uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
        size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            uint64_t w;
            std::memcpy(&w, text.data() + at, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 29;
        }
        uint64_t w = 0;
        for (size_t k = at; k < text.size(); ++k) w |= uint64_t(uint8_t(text[k])) << (8 * (k - at));
        return Mix(h ^ w);
    }
    uint64_t HashOf(uint32_t v) const {
        const Cell::Class cls = values.cls(v);
        return cls == Cell::Text ? HashOf(values.TextAt(v)) : HashOf(cls, values.word(v));
    }
    // A new value in slot h, the table grown when it is more than half full.
    uint32_t Insert(size_t h, uint32_t v) {
        slots[h] = v + 1;
        if (2 * values.size() > slots.size()) {
            std::vector<uint32_t> grown(slots.size() * 2, 0);
            const size_t mask = grown.size() - 1;
            for (uint32_t u = 0; u < values.size(); ++u) {
                size_t at = size_t(HashOf(u)) & mask;
                while (grown[at] != 0) at = (at + 1) & mask;
                grown[at] = u + 1;
            }
            slots.swap(grown);
        }
        return v;
    }
    // The number of a stored number (its bits in `word`), added when new; `added` says so.
    uint32_t Number(Cell::Class cls, uint64_t word, bool& added) {
        Recent& r = RecentFor(word, kNumber + uint32_t(cls));
        if (r.key == word && r.tag == kNumber + uint32_t(cls)) return r.v;
        const uint32_t v = NumberInDictionary(cls, word, added);
        r = {word, kNumber + uint32_t(cls), v};
        return v;
    }
    uint32_t NumberInDictionary(Cell::Class cls, uint64_t word, bool& added) {
        const size_t mask = slots.size() - 1;
        for (size_t h = size_t(HashOf(cls, word)) & mask;; h = (h + 1) & mask) {
            const uint32_t s = slots[h];
            if (s == 0) {
                added = true;
                return Insert(h, values.Add(cls, word));
            }
            if (values.cls(s - 1) == cls && values.word(s - 1) == word) return s - 1;
        }
    }
    uint32_t TextValue(std::string_view text, bool& added) {
        if (text.size() > 8) return TextInDictionary(text, added);
        const uint64_t key = ShortKey(text.data(), text.size());
        Recent& r = RecentFor(key, uint32_t(text.size()));
        if (r.key == key && r.tag == text.size()) return r.v;
        const uint32_t v = TextInDictionary(text, added);
        r = {key, uint32_t(text.size()), v};
        return v;
    }
    uint32_t TextInDictionary(std::string_view text, bool& added) {
        const size_t mask = slots.size() - 1;
        for (size_t h = size_t(HashOf(text)) & mask;; h = (h + 1) & mask) {
            const uint32_t s = slots[h];
            if (s == 0) {
                added = true;
                // SQLite's NOCASE stops at a zero byte; such texts are left to SQLite.
                if (text.find('\0') != std::string_view::npos) nulInText = true;
                return Insert(h, values.AddText(text));
            }
            if (values.cls(s - 1) == Cell::Text && SameBytes(values.TextAt(s - 1), text)) return s - 1;
        }
    }

    // The cell of one row.
    void Add(sqlite3_stmt* s, int index, const Column& col) {
        bool added = false;
        uint32_t id = 0;
        // One call to the statement for the cell, whose value is then read without the
        // statement's checks (the connection has no mutex to take).
        sqlite3_value* cell = sqlite3_column_value(s, index);
        switch (sqlite3_value_type(cell)) {
            case SQLITE_INTEGER: id = Number(Cell::Integer, uint64_t(sqlite3_value_int64(cell)), added); break;
            case SQLITE_FLOAT: {
                const double d = sqlite3_value_double(cell);
                uint64_t bits;
                std::memcpy(&bits, &d, sizeof bits);
                id = Number(Cell::Real, bits, added);
                break;
            }
            case SQLITE_TEXT: {
                const char* p = reinterpret_cast<const char*>(sqlite3_value_text(cell));
                id = TextValue(std::string_view(p ? p : "", size_t(sqlite3_value_bytes(cell))), added);
                break;
            }
            case SQLITE_BLOB:
                blob = true;
                [[fallthrough]];
            default:
                if (nullId < 0) nullId = values.Add(Cell::Null, 0);
                id = uint32_t(nullId);
                break;
        }
        // A number where the column's type reads none is shown as the text SQLite makes of it.
        if (added && values.cls(id) != Cell::Text) {
            const Cell c = values.At(id);
            if (!ReadNumber(c.cls == Cell::Integer, c.i, c.cls == Cell::Integer ? double(c.i) : c.d, col.type, col.typed))
                numberTexts.emplace_back(id, Text(s, index));
        }
        ids.Push(id);
    }
};

bool ColumnStore::Code(Connection& conn, std::vector<int> columns, std::string& why) {
    std::lock_guard<std::mutex> lock(table_->coding);
    Table& t = *table_;
    if (!t.broken.empty()) {
        why = t.broken;
        return false;
    }
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::erase_if(columns, [&](int c) {
        return c < 0 || size_t(c) >= columns_.size() || columns_[size_t(c)].coded.load(std::memory_order_relaxed);
    });
    auto known = [&](size_t rows) {
        if (rows >= UINT32_MAX) {
            why = t.broken = "the table has too many rows";
            return false;
        }
        if (t.rowsKnown && rows != t.rows) {
            why = t.broken = "the table changed while it was read";
            return false;
        }
        if (!t.rowsKnown) {
            t.rows = rows;
            t.allRows.resize(rows);
            std::iota(t.allRows.begin(), t.allRows.end(), 0u);
            t.rowsKnown = true;
        }
        return true;
    };
    if (columns.empty()) {
        if (t.rowsKnown) return true;
        Statement s(conn, "SELECT count(*) FROM " + QuoteName(t.name));
        return known(s.Step() ? size_t(sqlite3_column_int64(s.get(), 0)) : 0);
    }

    std::string sql = "SELECT ";
    for (size_t k = 0; k < columns.size(); ++k) sql += (k ? ", " : "") + QuoteName(columns_[size_t(columns[k])].name);
    sql += " FROM " + QuoteName(t.name) + " ORDER BY " + t.rowid;
    std::vector<Reader> read(columns.size());
    std::vector<const Column*> reading;
    for (int c : columns) reading.push_back(&columns_[size_t(c)]);
    if (t.rowsKnown)
        for (Reader& r : read) r.ids.Reserve(t.rows);
    size_t rows = 0;
    {
        Statement s(conn, sql);
        while (s.Step()) {
            for (size_t k = 0; k < columns.size(); ++k) read[k].Add(s.get(), int(k), *reading[k]);
            if (++rows >= UINT32_MAX) break;
        }
    }
    if (!known(rows)) return false;
    ++t.stats->reads;
    t.stats->columnsCoded += int64_t(columns.size());
    for (size_t k = 0; k < columns.size(); ++k) {
        Column& col = columns_[size_t(columns[k])];
        Finish(col, read[k]);
        read[k] = Reader();
        col.coded.store(true, std::memory_order_release);
    }
    return true;
}

// The column's values in SQLite's order of them (texts by the collation `nocase` says), each
// once. Texts, which may be a million unique ones, are sorted by their first eight bytes (case
// folded when nocase) read as one number, their whole texts compared only where those agree:
// that order is the collation's, since a text that ends early reads as zero bytes and a zero
// byte sorts before every other.
std::vector<uint32_t> ColumnStore::SortedValues(const Column& col, bool nocase) {
    const Dictionary& values = col.values;
    std::vector<uint32_t> out, numbers;
    struct Keyed {
        uint64_t prefix;
        std::string_view text;
        uint32_t v;
    };
    std::vector<Keyed> texts;
    for (uint32_t v = 0; v < values.size(); ++v) {
        switch (values.cls(v)) {
            case Cell::Null: out.push_back(v); break;
            case Cell::Text: {
                const std::string_view t = values.At(v).text;
                uint64_t prefix = 0;
                for (size_t k = 0; k < 8; ++k)
                    prefix = (prefix << 8) | (k < t.size() ? (nocase ? FoldLower(t[k]) : uint8_t(t[k])) : 0u);
                texts.push_back({prefix, t, v});
                break;
            }
            default: numbers.push_back(v); break;
        }
    }
    std::sort(numbers.begin(), numbers.end(),
              [&](uint32_t a, uint32_t b) { return CompareNumbers(col.ValueCell(a), col.ValueCell(b)) < 0; });
    std::sort(texts.begin(), texts.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        return CompareText(a.text, b.text, nocase) < 0;
    });
    out.insert(out.end(), numbers.begin(), numbers.end());
    numbers = std::vector<uint32_t>();
    out.reserve(out.size() + texts.size());
    for (const Keyed& t : texts) out.push_back(t.v);
    return out;
}

// Numbers the column's groups in the order the SQLite path sorts them and recodes its rows.
void ColumnStore::Finish(Column& col, Reader& read) {
    if (read.blob) col.unusable = "the column holds blobs";
    if (read.nulInText) col.unusable = "the column holds a text with a zero byte";
    read.slots = std::vector<uint32_t>();
    read.values.Fit();
    col.values = std::move(read.values);
    col.numberTexts = std::move(read.numberTexts);
    const size_t n = col.values.size();
    // A Single column groups, orders and compares at single precision (jet_single): ValueCell
    // rounds its numbers.
    auto cell = [&](uint32_t v) { return col.ValueCell(v); };

    std::vector<uint32_t> order = SortedValues(col, col.ci);

    // Groups: runs of values equal under the order. A number group must hold one value as
    // stored (1 and 1.0 would group as one and show whichever row SQLite met last); a text
    // group without regard to case shows its smallest spelling in byte order.
    std::vector<uint32_t> codeOf(n);
    std::vector<uint32_t>& representative = col.valueOf;
    for (size_t k = 0; k < order.size(); ++k) {
        const uint32_t id = order[k];
        const Cell c = cell(id);
        if (k > 0 && CompareCells(cell(order[k - 1]), c, col.ci) == 0) {
            uint32_t& rep = representative.back();
            const Cell r = cell(rep);
            // A Boolean shows its Jet value, the same for 1 and 1.0.
            if (c.cls != Cell::Text && !col.jetBoolean && !Identical(c, r))
                col.unusable = "values stored differently group as one";
            if (c.cls == Cell::Text) {
                col.variants = true;
                if (c.text < r.text) rep = id;
            }
        } else {
            representative.push_back(id);
        }
        codeOf[id] = uint32_t(representative.size() - 1);
        if (c.cls == Cell::Text) col.hasText = true;
    }
    order = std::vector<uint32_t>();

    if (col.jetBoolean) {
        // Groups by the Jet value, as the SQLite path does: every non-zero number is one True
        // group (another tool may store True as 1, -1 or 2), zero is False. Ordered Null
        // first, then True (-1), then False (0); each group shows Value(true) or Value(false)
        // whichever stored number stands for it.
        for (uint32_t rep : representative)
            if (cell(rep).cls == Cell::Text) col.unusable = "a Boolean column holds texts";
        if (col.unusable.empty()) {
            enum : uint32_t { kNull, kTrue, kFalse };
            constexpr uint32_t kNone = UINT32_MAX;  // no stored value has this Jet value
            std::vector<uint32_t> slotOf(representative.size());
            uint32_t repOf[3] = {kNone, kNone, kNone};
            for (size_t g = 0; g < representative.size(); ++g) {
                const Cell c = cell(representative[g]);
                const uint32_t slot = c.cls == Cell::Null ? kNull : c.Number() != 0 ? kTrue : kFalse;
                slotOf[g] = slot;
                if (repOf[slot] == kNone) repOf[slot] = representative[g];
            }
            uint32_t newCode[3] = {0, 0, 0};
            std::vector<uint32_t> merged;
            for (uint32_t slot : {kNull, kTrue, kFalse})
                if (repOf[slot] != kNone) {
                    newCode[slot] = uint32_t(merged.size());
                    merged.push_back(repOf[slot]);
                }
            for (uint32_t& c : codeOf) c = newCode[slotOf[c]];
            representative = std::move(merged);
        }
    }
    representative.shrink_to_fit();

    if (col.variants) {
        std::vector<uint32_t>& binary = col.spellingValue;
        binary = SortedValues(col, false);
        std::vector<uint32_t> rank(n);
        for (size_t k = 0; k < n; ++k) rank[binary[k]] = uint32_t(k);
        for (size_t r = 0, rows = read.ids.size(); r < rows; ++r) col.spellings.Push(rank[read.ids[r]]);
    }
    read.ids.Recode(codeOf, representative.size());
    col.codes = std::move(read.ids);
}

// ---- the cells a query shows ----

Value ColumnStore::Column::ShownValue(uint32_t v) const {
    const Cell c = values.At(v);
    switch (c.cls) {
        case Cell::Null: return Value();
        case Cell::Integer:
        case Cell::Real: {
            const bool integer = c.cls == Cell::Integer;
            if (auto shown = ReadNumber(integer, c.i, integer ? double(c.i) : c.d, type, typed)) return *shown;
            const auto at = std::lower_bound(numberTexts.begin(), numberTexts.end(), v,
                                             [](const auto& e, uint32_t x) { return e.first < x; });
            return Value(at != numberTexts.end() && at->first == v ? at->second : std::string());
        }
        case Cell::Text:
            if (typed && type == dbDate) {
                std::string text(c.text);
                if (auto serial = ParseStoredDate(text)) return Value(Date{*serial});
                return Value(std::move(text));
            }
            return Value(std::string(c.text));
    }
    return Value();
}

const std::vector<Value>& ColumnStore::Column::Shown() const {
    std::call_once(shownOnce_, [&] {
        shown_.reserve(valueOf.size());
        for (uint32_t v : valueOf) shown_.push_back(ShownValue(v));
    });
    return shown_;
}

const std::vector<Value>& ColumnStore::Column::SpellingsShown() const {
    std::call_once(spellingsOnce_, [&] {
        spellingsShown_.reserve(spellingValue.size());
        for (uint32_t v : spellingValue) spellingsShown_.push_back(ShownValue(v));
    });
    return spellingsShown_;
}

}  // namespace db::sqlite
