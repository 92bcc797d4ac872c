// The pairwise pass on worker threads against the same pass pair by pair (BNSUITE_THREADS=1), on
// a 60-field table drawn from a known network: the same MICache, MIWork and VluCnt cells bit for
// bit, the same draws left in the generator, the same query slots and the same links learned
// after it; a cancel in the middle of the threaded pass; and a count that raises in the middle
// of the pass, swallowed by the classifier and raised by the construction engine. On 30 fields,
// the sources where some or every count goes through the query text (no counter at all, a counter
// that cannot share its counts, a file whose second field holds a blob) at any thread count, a
// cancel while the pass waits for a worker, and a database gone in the middle of the pass: each
// pass ends, and where its counts are the same, with the same cells as pair by pair. These tests
// run under a time limit, so that a pass that waits for good fails them.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/database.h"
#include "platform/vb/rnd.h"
#include "tests/support/db_contract.h"
#include "tests/support/network_sampler.h"
#include "tests/support/recording_db.h"
#include "tests/support/stats_learner.h"

namespace {

using vb::Integer;
using vb::Single;

// The database the learner counts through: every call goes to the file's database; it counts
// the twins its counter made, and every count (the counter's or a twin's) over `failOn` raises.
class WatchedDatabase : public testsupport::ForwardingDatabase {
public:
    using ForwardingDatabase::ForwardingDatabase;
    std::unique_ptr<db::GroupCounter> GroupCounts(const std::string& countExpr, const std::string& table,
                                                  const std::string& where,
                                                  const std::vector<std::string>& fields) override {
        if (counterless) return nullptr;
        auto inner = ForwardingDatabase::GroupCounts(countExpr, table, where, fields);
        return inner ? std::make_unique<Counter>(std::move(inner), *this, false) : nullptr;
    }

    bool counterless = false;              // the database offers no counter
    bool twinless = false;                 // its counter cannot share its counts
    std::atomic<bool> gone{false};         // every count raises
    std::vector<int> failOn;               // the counter's fields of the count that raises
    std::vector<std::vector<int>> counted;  // the fields of the counter's own counts, in order
    int twins = 0;
    int raisedByCounter = 0;  // raised on the caller's thread, not by a twin
    // While held, a twin's count waits until it is let go, and the counter's own takes 2 ms.
    void Hold() { held_ = true; }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        released_.notify_all();
    }
    std::atomic<int> heldCounts{0};  // twins' counts that waited

private:
    class Counter : public testsupport::ForwardingCounter {
    public:
        Counter(std::unique_ptr<db::GroupCounter> inner, WatchedDatabase& db, bool twin)
            : ForwardingCounter(std::move(inner)), db_(db), twin_(twin) {}
        Outcome CountIndexed(const std::vector<int>& fields, const std::vector<std::span<const int32_t>>& indexes,
                             int64_t maxGroups, std::vector<int32_t>& codes, std::vector<double>& counts) override {
            std::unique_lock<std::mutex> lock(db_.mutex_);
            if (twin_) {
                if (db_.held_) ++db_.heldCounts;
                db_.released_.wait(lock, [&] { return !db_.held_; });
            } else if (db_.held_) {
                // Slower than the twins, so that they claim queries ahead of the caller.
                db_.released_.wait_for(lock, std::chrono::milliseconds(2), [&] { return !db_.held_; });
            }
            lock.unlock();
            if (fields == db_.failOn || db_.gone) {
                if (!twin_) ++db_.raisedByCounter;
                throw db::Error(3000, "The count failed.");
            }
            if (!twin_) db_.counted.push_back(fields);
            return inner().CountIndexed(fields, indexes, maxGroups, codes, counts);
        }
        std::unique_ptr<db::GroupCounter> Twin() override {
            if (db_.twinless) return nullptr;
            auto twin = inner().Twin();
            if (!twin) return nullptr;
            ++db_.twins;
            return std::make_unique<Counter>(std::move(twin), db_, true);
        }

    private:
        WatchedDatabase& db_;
        bool twin_;
    };
    std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = false;
};

// A learner that counts its progress events and cancels at the n-th.
// A learner that counts its progress events and cancels at the n-th; `onEvent` sees each event's
// increment (0 for a beat while the pass waits) and may cancel too.
struct EventLearner : testsupport::StatsLearner {
    using StatsLearner::StatsLearner;
    int events = 0;
    int cancelAt = 0;
    std::function<bool(Single)> onEvent;
    bool Progress(Single increment) override {
        ++events;
        Cancel = events == cancelAt || (onEvent && onEvent(increment));
        return Cancel;
    }
};

// What a pass leaves that learning reads afterwards, and the links a search learns from it.
struct PassResult {
    std::vector<uint32_t> mi, work;  // MICache and MIWork of layer 0, bit for bit
    std::vector<vb::Long> counts;    // VluCnt of layer 0
    std::vector<Integer> slots;      // CondSet(1..3), QryFld(1..5)
    uint32_t rnd = 0;
    int events = 0;
    bool raised = false;
    std::set<std::pair<Integer, Integer>> links;
    bool operator==(const PassResult&) const = default;
};

uint32_t Bits(Single v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

struct Table {
    testsupport::TempDir dir;
    testsupport::SampledTable sample;
    std::shared_ptr<db::Database> file;
    explicit Table(int fields = 60) {
        testsupport::RandomNetworkOptions net;
        net.nodes = fields;
        net.maxStates = 4;
        testsupport::TableOptions opt;
        opt.holdOut = false;
        opt.seed = 46;
        sample = testsupport::SampleTable(testsupport::RandomNetwork(net, 46), 500, opt);
        file = testsupport::WriteSqliteTable(dir.Path("wide.db"), sample);
        // The threads need the in-memory counter, whatever BNSUITE_COUNTING says for the run.
        file->SetInMemoryCounting(true);
    }
};

PassResult Pass(const Table& t, WatchedDatabase& watched, const char* threads, const core::CoreSettings& s,
               int cancelAt = 0, std::function<bool(Single)> onEvent = {}) {
    setenv("BNSUITE_THREADS", threads, 1);
    vb::ResetRnd();
    EventLearner L(s);
    L.Bind(t.file, t.sample.table, t.sample.columns);
    L.Db = std::shared_ptr<db::Database>(&watched, [](db::Database*) {});
    L.cancelAt = cancelAt;
    L.onEvent = std::move(onEvent);
    const Integer n = L.numfld;
    for (auto* m : {&L.Adj, &L.Reach, &L.ReachInit, &L.FL, &L.CE}) m->ReDim(vb::To(n), vb::To(n));
    for (auto* m : {&L.Feature, &L.Root, &L.Leaf}) m->ReDim(vb::To(n));
    PassResult r;
    try {
        L.InitStruBN();
    } catch (const db::Error&) {
        r.raised = true;
    }
    unsetenv("BNSUITE_THREADS");
    r.rnd = vb::RndState();
    r.events = L.events;
    for (Integer x = 0; x <= n; ++x)
        for (Integer y = 0; y <= n; ++y) {
            r.mi.push_back(Bits(L.MICache(0, x, y)));
            r.work.push_back(Bits(L.MIWork(0, x, y)));
        }
    for (Integer x = 0; x <= n; ++x)
        for (Integer v = 0; v <= L.MaxVlus; ++v) r.counts.push_back(L.VluCnt(0, x, v));
    for (Integer k = 1; k <= 3; ++k) r.slots.push_back(L.CondSet(k));
    for (Integer k = 1; k <= 5; ++k) r.slots.push_back(L.QryFld(k));
    if (L.Cancel || r.raised || watched.gone) return r;  // nothing to search
    L.ResetWorkingMI();
    L.Threshold = 0.008f;
    L.Phase = 1;
    L.ConstructNoOrd();
    for (Integer i = 1; i < n; ++i)
        for (Integer j = Integer(i + 1); j <= n; ++j)
            if (L.Adj(i, j) == 1) r.links.insert({i, j});
    return r;
}

const struct {
    const char* name;
    core::CoreSettings settings;
} kEngines[] = {{"classifier", core::CoreSettings::Classifier(100)}, {"construction", core::CoreSettings::Construction()}};

TEST(PairwiseThreads, TheThreadedPassLeavesWhatThePassPairByPairLeaves) {
    const Table t;
    for (const auto& e : kEngines) {
        WatchedDatabase single(t.file), threaded(t.file);
        const PassResult expected = Pass(t, single, "1", e.settings);
        const PassResult got = Pass(t, threaded, "4", e.settings);
        EXPECT_EQ(single.twins, 0) << e.name;
        EXPECT_GT(threaded.twins, 0) << e.name << ": the pass ran on threads";
        EXPECT_EQ(got.events, 60 * 59 / 2) << e.name;
        EXPECT_FALSE(expected.links.empty()) << e.name;
        EXPECT_TRUE(got == expected) << e.name;
    }
}

TEST(PairwiseThreads, ACancelStopsTheThreadedPassAtTheSameEvent) {
    const Table t;
    for (int at : {1, 700, 1769}) {
        WatchedDatabase single(t.file), threaded(t.file);
        const PassResult expected = Pass(t, single, "1", core::CoreSettings::Classifier(100), at);
        const PassResult got = Pass(t, threaded, "4", core::CoreSettings::Classifier(100), at);
        EXPECT_EQ(got.events, at);
        EXPECT_TRUE(got == expected) << "cancelled at event " << at;
    }
}

TEST(PairwiseThreads, ACountThatRaisesMidPassGivesTheSameCells) {
    const Table t;
    // The counter's 150th count of the pass pair by pair raises from then on, wherever it is made.
    std::vector<int> failing;
    {
        WatchedDatabase probe(t.file);
        Pass(t, probe, "1", core::CoreSettings::Classifier(100));
        ASSERT_GT(probe.counted.size(), 150u);
        failing = probe.counted[149];
    }
    for (const auto& e : kEngines) {
        WatchedDatabase single(t.file), threaded(t.file);
        single.failOn = threaded.failOn = failing;
        const PassResult expected = Pass(t, single, "1", e.settings);
        const PassResult got = Pass(t, threaded, "4", e.settings);
        // The classifier scores the pair 0 and goes on; the construction engine stops.
        EXPECT_EQ(expected.raised, !e.settings.swallowMIErrors) << e.name;
        EXPECT_GT(threaded.twins, 0) << e.name;
        EXPECT_GT(threaded.raisedByCounter, 0) << e.name << ": the pass pair by pair took over";
        EXPECT_TRUE(got == expected) << e.name;
    }
}

// Every source where a count leaves the counter: the first query of the pass already goes
// through the query text, and with the blob every query that names the second field does.
TEST(PairwiseThreads, EverySourceAndThreadCountGivesThePassPairByPair) {
    const Table plain(30);
    Table blob(30);
    {
        const std::string path = blob.dir.Path("wide.db");
        blob.file->Close();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &raw), SQLITE_OK);
        const std::string sql = "UPDATE \"" + blob.sample.table + "\" SET \"" + blob.sample.columns[1] +
                                "\" = x'00ff' WHERE rowid = 7";
        ASSERT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
        sqlite3_close(raw);
        blob.file = db::DBEngine::OpenDatabase(path);
    }
    const struct {
        const char* name;
        const Table& table;
        bool counterless, twinless;
    } sources[] = {{"no counter", plain, true, false},
                   {"a counter without twins", plain, false, true},
                   {"a blob in the second field", blob, false, false}};
    for (const auto& source : sources)
        for (const auto& e : kEngines) {
            WatchedDatabase single(source.table.file);
            single.counterless = source.counterless;
            single.twinless = source.twinless;
            const PassResult expected = Pass(source.table, single, "1", e.settings);
            EXPECT_EQ(expected.events, 30 * 29 / 2) << source.name;
            for (const char* threads : {"2", "8", "64", "1000", "0", "many", "-3", ""}) {
                WatchedDatabase threaded(source.table.file);
                threaded.counterless = source.counterless;
                threaded.twinless = source.twinless;
                const PassResult got = Pass(source.table, threaded, threads, e.settings);
                EXPECT_TRUE(got == expected) << source.name << ", " << e.name << ", threads \"" << threads << "\"";
                if (source.counterless || source.twinless) {
                    EXPECT_EQ(threaded.twins, 0) << source.name;
                }
            }
        }
}

// A worker holds the query the caller needs next: the caller raises events while it waits, and
// a cancel at one of them ends the pass (the held count is let go so that the worker can end).
TEST(PairwiseThreads, ACancelWhileThePassWaitsForAWorkerEndsIt) {
    const Table t(30);
    WatchedDatabase watched(t.file);
    watched.Hold();
    int beats = 0;
    const PassResult got = Pass(t, watched, "2", core::CoreSettings::Classifier(100), 0, [&](Single increment) {
        if (increment != 0) return false;
        ++beats;
        watched.Release();
        return true;
    });
    EXPECT_GT(watched.twins, 0);
    EXPECT_GT(watched.heldCounts.load(), 0);
    EXPECT_EQ(beats, 1);
    EXPECT_LT(got.events, 30 * 29 / 2);
}

// The database goes away in the middle of the pass, while workers hold counts ahead of the
// caller: every count from then on raises, wherever it is made. The classifier scores those pairs 0 and ends the pass;
// the construction engine raises the error.
TEST(PairwiseThreads, ADatabaseGoneMidPassEndsThePass) {
    const Table t(30);
    for (const auto& e : kEngines)
        for (const char* threads : {"1", "4", "8"}) {
            WatchedDatabase watched(t.file);
            watched.Hold();
            int pairs = 0;  // events of pairs, not beats
            const PassResult got = Pass(t, watched, threads, e.settings, 0, [&](Single increment) {
                pairs += increment != 0;
                watched.gone = true;
                watched.Release();
                return false;
            });
            EXPECT_EQ(got.raised, !e.settings.swallowMIErrors) << e.name << ", threads " << threads;
            if (!got.raised) {
                EXPECT_EQ(pairs, 30 * 29 / 2) << e.name << ", threads " << threads;
            }
        }
}

}  // namespace
