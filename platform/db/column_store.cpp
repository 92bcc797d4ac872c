// The counting path of one database: its stores, loaded on the first count query and dropped
// by any write, and the counters over them.
#include "platform/db/column_store_internal.h"

namespace db::sqlite {

namespace {

// The pager's count of changes to the file, by this connection or any other; -1 when the file
// keeps none.
int64_t FileVersion(Connection& conn) {
    // When the call fails the result is -1 every time, so a file that keeps no count compares
    // equal to itself and Stale then rests on the other checks alone.
    unsigned int v = 0;
    if (sqlite3_file_control(conn.handle(), "main", SQLITE_FCNTL_DATA_VERSION, &v) != SQLITE_OK) return -1;
    return int64_t(v);
}

// A counter over one store: it declines for good once the path was invalidated, the
// connection wrote or the file changed since it was made.
class StoreCounter final : public GroupCounter {
public:
    // madeAt_ reads *generation_ after generation_ has been moved in; this works only because
    // members are initialized in declaration order and generation_ is declared before madeAt_.
    StoreCounter(const std::shared_ptr<Connection>& conn, std::shared_ptr<ColumnStore> store,
                 std::unique_ptr<ColumnStore::Prepared> prepared, std::shared_ptr<uint64_t> generation,
                 std::shared_ptr<CountingStats> stats)
        : conn_(conn), store_(std::move(store)), prepared_(std::move(prepared)), generation_(std::move(generation)),
          stats_(std::move(stats)),
          madeAt_(*generation_), changes_(sqlite3_total_changes64(conn->handle())), version_(FileVersion(*conn)) {}

    // Values does not check Stale, so it still answers after the table changed.
    const std::vector<Value>* Values(int f) const override { return store_->Shown(*prepared_, f); }

    Outcome Count(const std::vector<int>& fields, int64_t maxGroups, GroupCountResult& out) override {
        CountSink sink(out);
        return Counted(fields, maxGroups, sink);
    }
    Outcome CountIndexed(const std::vector<int>& fields, const std::vector<std::span<const int32_t>>& indexes,
                         int64_t maxGroups, std::vector<int32_t>& codes, std::vector<double>& counts) override {
        // A mismatch between indexes and fields declines before staleness is checked.
        if (indexes.size() != fields.size()) return Outcome::Declined;
        CountSink sink(indexes, codes, counts);
        return Counted(fields, maxGroups, sink);
    }
    Outcome CountKeys(const std::vector<int>& fields, int64_t maxGroups, std::vector<uint64_t>& keys,
                      std::vector<double>& counts) override {
        // A stale counter returns Stale without touching the store, and only a Counted outcome
        // adds to the shared figures.
        if (Stale()) return Outcome::Stale;
        const Outcome o = store_->CountKeys(*prepared_, fields, maxGroups, keys, counts);
        if (o == Outcome::Counted) ++stats_->counted;
        return o;
    }
    // False means either that the counter is stale or that the store has no rows for the field;
    // the caller cannot tell which.
    bool Rows(int f, std::vector<uint32_t>& codes, const std::vector<Value>*& cells) override {
        return !Stale() && store_->Rows(*prepared_, f, codes, cells);
    }
    std::unique_ptr<GroupCounter> Twin() override;

private:
    // Whether the table changed since the counter was made; once it has, it stays so.
    bool Stale() {
        // Once stale_ is set it is never computed again. Four things make it stale: the connection
        // is gone, Invalidate moved the generation, this connection made changes, or another
        // connection changed the file's version.
        if (!stale_) {
            const std::shared_ptr<Connection> conn = conn_.lock();
            stale_ = !conn || *generation_ != madeAt_ || sqlite3_total_changes64(conn->handle()) != changes_ ||
                     FileVersion(*conn) != version_;
        }
        return stale_;
    }
    Outcome Counted(const std::vector<int>& fields, int64_t maxGroups, CountSink& sink) {
        if (Stale()) return Outcome::Stale;
        const Outcome o = store_->Count(*prepared_, fields, maxGroups, sink);
        if (o == Outcome::Counted) ++stats_->counted;
        return o;
    }

    // The connection is held weakly, so a counter does not keep it alive; an expired pointer reads
    // as stale.
    std::weak_ptr<Connection> conn_;
    std::shared_ptr<ColumnStore> store_;
    std::unique_ptr<ColumnStore::Prepared> prepared_;
    std::shared_ptr<uint64_t> generation_;
    std::shared_ptr<CountingStats> stats_;
    uint64_t madeAt_;
    int64_t changes_;
    int64_t version_;
    bool stale_ = false;
};

// A StoreCounter's twin: the same prepared counts over a twin of its store. It checks nothing
// and writes nothing shared while it counts; its counts go into the path's figures when it is
// destroyed.
class TwinCounter final : public GroupCounter {
public:
    // The prepared counts are copied, so the twin does not depend on the StoreCounter that made
    // it.
    TwinCounter(std::unique_ptr<ColumnStore> store, const ColumnStore::Prepared& prepared,
                std::shared_ptr<CountingStats> stats)
        : store_(std::move(store)), prepared_(prepared), stats_(std::move(stats)) {}
    // Counts made by a twin reach the path's figures only when the twin is destroyed.
    ~TwinCounter() override { stats_->counted += counted_; }

    const std::vector<Value>* Values(int f) const override { return store_->Shown(prepared_, f); }
    Outcome Count(const std::vector<int>& fields, int64_t maxGroups, GroupCountResult& out) override {
        CountSink sink(out);
        return Tallied(store_->Count(prepared_, fields, maxGroups, sink));
    }
    Outcome CountIndexed(const std::vector<int>& fields, const std::vector<std::span<const int32_t>>& indexes,
                         int64_t maxGroups, std::vector<int32_t>& codes, std::vector<double>& counts) override {
        if (indexes.size() != fields.size()) return Outcome::Declined;
        CountSink sink(indexes, codes, counts);
        return Tallied(store_->Count(prepared_, fields, maxGroups, sink));
    }
    Outcome CountKeys(const std::vector<int>& fields, int64_t maxGroups, std::vector<uint64_t>& keys,
                      std::vector<double>& counts) override {
        return Tallied(store_->CountKeys(prepared_, fields, maxGroups, keys, counts));
    }

private:
    Outcome Tallied(Outcome o) {
        if (o == Outcome::Counted) ++counted_;
        return o;
    }
    std::unique_ptr<ColumnStore> store_;
    ColumnStore::Prepared prepared_;
    std::shared_ptr<CountingStats> stats_;
    int64_t counted_ = 0;
};

// A stale counter makes no twin: the caller gets nullptr.
std::unique_ptr<GroupCounter> StoreCounter::Twin() {
    if (Stale()) return nullptr;
    return std::make_unique<TwinCounter>(store_->Twin(), *prepared_, stats_);
}

}  // namespace

// ---- the path of one database ----

CountingPath::CountingPath() : enabled_(DefaultEnabled()) {}
CountingPath::~CountingPath() = default;

bool CountingPath::DefaultEnabled() {
    // The value is compared after upper-casing, so "sqlite" and "SQLite" both turn the path off;
    // an unset or other value leaves it on.
    const char* v = std::getenv("BNSUITE_COUNTING");
    return !(v && vb::UCase(v) == "SQLITE");
}

void CountingPath::SetEnabled(bool on) {
    enabled_ = on;
    // Turning the path off also drops every store and moves the generation, so existing counters
    // go stale.
    if (!on) Invalidate();
}

void CountingPath::Invalidate() {
    // Counters keep a shared pointer to this number and compare it with the value they saw when
    // they were made.
    ++*generation_;
    stores_.clear();
    loadFailure_.clear();
    // After the reset to -1, the next Store finds a difference, invalidates once more and records
    // the current counters.
    totalChanges_ = dataVersion_ = -1;
}

std::optional<std::vector<Value>> CountingPath::FallBack(std::string why) {
    // The reason is kept, and the empty result sends the query to SQLite.
    ++stats_->fellBack;
    stats_->lastFallback = std::move(why);
    return std::nullopt;
}

std::optional<std::vector<Value>> CountingPath::Answer(Connection& conn, const sql::BoundSelect& q, bool rowidTable) {
    // When the path is off the query goes to SQLite without counting as a fallback.
    if (!enabled_) return std::nullopt;
    if (!rowidTable) return FallBack("not a rowid table");
    std::string why;
    const std::shared_ptr<ColumnStore> store = Store(conn, q.table, why);
    if (!store) return FallBack(why);
    std::optional<std::vector<Value>> cells = store->Answer(conn, q, why);
    if (!cells) return FallBack(why);
    ++stats_->answered;
    return cells;
}

std::unique_ptr<GroupCounter> CountingPath::Counter(const std::shared_ptr<Connection>& conn,
                                                    const sql::BoundSelect& q, bool rowidTable) {
    // Counter fails quietly: unlike Answer, it records no fallback and no reason.
    if (!enabled_ || !rowidTable || !conn) return nullptr;
    std::string why;
    std::shared_ptr<ColumnStore> store = Store(*conn, q.table, why);
    if (!store) return nullptr;
    std::unique_ptr<ColumnStore::Prepared> prepared = store->Prepare(*conn, q, why);
    if (!prepared) return nullptr;
    return std::make_unique<StoreCounter>(conn, std::move(store), std::move(prepared), generation_, stats_);
}

std::shared_ptr<ColumnStore> CountingPath::Store(Connection& conn, const sql::TableInfo& table, std::string& why) {
    // Any change since the stores were read drops them: this connection's own (recordset
    // updates included) moves its change counter, another connection's moves data_version.
    int64_t dataVersion = 0;
    {
        Statement s(conn, "PRAGMA data_version");
        if (s.Step()) dataVersion = sqlite3_column_int64(s.get(), 0);
    }
    const int64_t totalChanges = sqlite3_total_changes64(conn.handle());
    // A difference in either counter drops the stores of every table, not only this one.
    if (dataVersion != dataVersion_ || totalChanges != totalChanges_) {
        Invalidate();
        dataVersion_ = dataVersion;
        totalChanges_ = totalChanges;
    }

    // Stores are keyed by upper-cased name, so spellings that differ only in case share one store.
    const std::string key = vb::UCase(table.name);
    auto it = stores_.find(key);
    if (it == stores_.end()) {
        std::string failure;
        // A failed load is kept as a null entry, so later queries on that table do not retry until
        // Invalidate. loads counts failed attempts too.
        std::shared_ptr<ColumnStore> store = ColumnStore::Load(conn, table, stats_, failure);
        ++stats_->loads;
        it = stores_.emplace(key, std::move(store)).first;
        if (!it->second) loadFailure_[key] = failure;
    }
    // Every later query on a failed table gets the reason recorded at its load.
    if (!it->second) why = "the table could not be coded: " + loadFailure_[key];
    return it->second;
}

}  // namespace db::sqlite
