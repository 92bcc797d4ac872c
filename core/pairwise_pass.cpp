// The pairwise pass that readies a network layer for its structure search: the mutual
// information of every pair still marked not computed, 0 for fields over the value limit, the
// layer's row filter (class value, hold-out rows), and for a single net with unrelated features
// an ordering of the fields by their relevance to the class field. Reads FF, MaxVlus, FirstFld,
// NetIdx, HoldOutSearch, bord, tmpNoOrd; writes MICache, WhereClause and ReachInit.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/count_arithmetic.h"
#include "core/learner.h"
#include "core/sql_text.h"
#include "platform/db/sql_names.h"
#include "platform/db/value_text.h"
#include "platform/vb/rnd.h"

namespace core {

namespace {

// The literal that compares equal to a class value in a field of this type. The field's type
// decides the form, since a back end may hand a value back in another kind than the column's
// (a text column holding digits read as a number): a text field always gets a quoted text.
std::string ClassLiteral(const db::Value& v, int16_t type) {
    switch (type) {
        case db::dbText:
        case db::dbMemo:
            return SqlTextLiteral(v.kind() == db::Value::Kind::Text ? v.AsText()
                                                                    : db::ValueText(v));
        case db::dbBoolean:
            if (v.IsNumeric()) return v.ToDouble() != 0 ? "True" : "False";
            return SqlLiteral(v);
        default:
            return SqlLiteral(v);
    }
}

// Threads of the pass when BNSUITE_THREADS names none.
constexpr int kDefaultThreads = 1;

// Threads of the pass: BNSUITE_THREADS when it is a whole number (1: none; 0: the machine's
// cores, at most 8; never more than the machine's cores), else kDefaultThreads. Anything else in
// the variable (a sign, letters, blanks) is no number and gives the default.
int PassThreads() {
    const char* v = std::getenv("BNSUITE_THREADS");
    if (!v || !*v) return kDefaultThreads;
    unsigned long n = 0;
    const char* end = v + std::strlen(v);
    const auto [at, error] = std::from_chars(v, end, n);
    if (at != end) return kDefaultThreads;
    if (error == std::errc::result_out_of_range) n = ~0ul;
    else if (error != std::errc()) return kDefaultThreads;
    const int cores = int(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
    if (n == 0) return std::min(cores, 8);
    // More threads than cores only make the caller wait for threads the machine has put aside.
    return int(std::min<unsigned long>(n, cores));
}

// Below a few hundred pairs the pass is over before threads would have started.
constexpr Long kThreadedPairs = 300;
// The pass plans at most this many queries ahead, and at most about kChunkCells value counts
// of their results, so that its memory stays small and a cancel leaves little planned work.
constexpr size_t kChunkQueries = 2048;
constexpr size_t kChunkCells = size_t(1) << 20;

// Where the generator must be left whichever way the threaded pass ends: where GetMI would
// have left it after the last query whose results were taken. Set as the results are taken.
struct RndAtExit {
    uint32_t at = vb::RndState();
    ~RndAtExit() { vb::SetRndState(at); }
};

}  // namespace

// One count query as GetMI sends it at pair (i, j), and what its count made of it.
struct Learner::PairPlanQuery {
    Integer i = 0, j = 0;
    uint32_t rndBefore = 0;  // the generator before its draws
    bool drew = false;       // GetMI sets CondSet(1..3) to drawn
    Integer drawn[3] = {};
    Integer m = 0;           // its fields QryFld(1..m), the pair last, and their values
    Integer fld[5] = {};
    Integer ff[5] = {};
    DirectQuery count;
    std::vector<std::pair<Integer, Integer>> pairs;  // positions CalcMI computes, in its order
    std::vector<Single> mi;                          // per pair
    std::vector<Long> margins;                       // per pair, VluCnt of x then of y
};

// A chunk of the pass: the pairs from where it starts up to (endI, endJ), and the count queries
// GetMI would send among them.
struct Learner::PairPlan {
    std::vector<PairPlanQuery> queries;
    size_t used = 0;
    Integer endI = 0, endJ = 0;
    // At (endI, endJ) a query the counter cannot count: GetMI goes on from there.
    bool handOver = false;
    uint32_t rndEnd = 0;
    db::GroupCounter* counter = nullptr;  // counts every query of the chunk, or nullptr for none
    // Which cells of MICache hold a value, as GetMI and CalcMI test them, kept up while the
    // queries are planned: the queries depend on these marks and the draws alone, never on a
    // value, so the plan is the sequence of queries GetMI would send.
    size_t side = 0;
    std::vector<uint8_t> known;

    // The generator before query q's draws (at the chunk's end past its last query).
    uint32_t RndAt(size_t q) const { return q < used ? queries[q].rndBefore : rndEnd; }
};

namespace {

void NextPair(Integer n, Integer& a, Integer& b) {
    if (++b > n) {
        ++a;
        b = Integer(a + 1);
    }
}

// A query's count and each pair's table and MI as CalcMI makes them; false where the counter
// declines (GetMI then counts it through the query text).
using PairQuery = Learner::PairPlanQuery;
bool CountQuery(PairQuery& q, db::GroupCounter& counter, Long total, CodedBlock& block, std::vector<Long>& flat) {
    if (counter.CountIndexed(q.count.fields, q.count.tables, q.count.maxGroups, block.code, block.count) !=
        db::GroupCounter::Outcome::Counted)
        return false;
    block.rows = int32_t(block.count.size());
    block.width = q.m;
    const bool plain = counts::Plain(block, q.m, [&](int col) { return int32_t(q.ff[col - 1]); });
    for (const auto& [u, v] : q.pairs) {
        const Integer fx = q.ff[u - 1], fy = q.ff[v - 1];
        Learner::PairCounts(block, u, v, plain, fx, fy, flat);
        const size_t stride = size_t(fy + 1);
        for (Integer x = 1; x <= fx; ++x) q.margins.push_back(flat[size_t(x) * stride]);
        for (Integer y = 1; y <= fy; ++y) q.margins.push_back(flat[size_t(y)]);
        q.mi.push_back(Learner::PairMI(flat, fx, fy, total));
    }
    return true;
}

// The queries of a chunk counted by twins of its counter on worker threads and by the counter
// itself on the caller's thread. Each query is counted once, by whoever claims it first: the
// caller claims the query it needs next unless a worker has, so it only ever waits for a query
// that a running worker is counting. The workers are joined whichever way the chunk ends.
class ChunkCrew {
public:
    enum Result { kDone, kFailed, kCancelled };

    // `workers` threads at most; a wait calls its beat every `beatPeriod`.
    ChunkCrew(Learner::PairPlan& plan, int workers, Long total, std::chrono::duration<double> beatPeriod)
        : plan_(plan), total_(total), beatPeriod_(beatPeriod), state_(plan.used) {
        for (auto& s : state_) s.store(kOpen, std::memory_order_relaxed);
        if (!plan.counter) return;
        for (int t = 0; t < workers && size_t(t) < plan.used; ++t) {
            std::unique_ptr<db::GroupCounter> twin = plan.counter->Twin();
            if (!twin) break;
            twins_.push_back(std::move(twin));
        }
        try {
            for (auto& twin : twins_) threads_.emplace_back([this, c = twin.get()] { Work(*c); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for, or none: the caller counts what no worker claims.
        }
    }
    ChunkCrew(const ChunkCrew&) = delete;
    ChunkCrew& operator=(const ChunkCrew&) = delete;
    ~ChunkCrew() {
        halt_.store(true, std::memory_order_relaxed);
        for (std::thread& t : threads_) t.join();
    }

    // Query q counted: by this thread when no worker has claimed it. While a worker counts it,
    // this thread counts the open queries after it, and sleeps only when none is left, so that
    // a loaded machine need not wake it. `beat` is called between (it raises an event when one
    // is due; its true cancels the wait).
    template <class Beat>
    Result Await(size_t q, Beat&& beat) {
        if (Claim(q)) {
            Count(q, *plan_.counter, block_, flat_);
        } else {
            ahead_ = std::max(ahead_, q + 1);
            while (!Settled(q)) {
                if (beat()) return kCancelled;
                while (ahead_ < plan_.used && !Claim(ahead_)) ++ahead_;
                if (ahead_ < plan_.used) {
                    Count(ahead_++, *plan_.counter, block_, flat_);
                    continue;
                }
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait_for(lock, beatPeriod_, [&] { return Settled(q); });
            }
        }
        return state_[q].load(std::memory_order_acquire) == kCounted ? kDone : kFailed;
    }

private:
    enum : int { kOpen, kClaimed, kCounted, kDeclined };

    bool Claim(size_t q) {
        int open = kOpen;
        return state_[q].compare_exchange_strong(open, kClaimed, std::memory_order_acq_rel);
    }
    bool Settled(size_t q) const { return state_[q].load(std::memory_order_acquire) >= kCounted; }

    // Anything that fails or raises leaves the query to GetMI, which meets the same error
    // where the pair-by-pair pass would.
    void Count(size_t q, db::GroupCounter& counter, CodedBlock& block, std::vector<Long>& flat) {
        bool counted = false;
        try {
            counted = CountQuery(plan_.queries[q], counter, total_, block, flat);
        } catch (...) {
        }
        state_[q].store(counted ? kCounted : kDeclined, std::memory_order_release);
    }

    void Work(db::GroupCounter& counter) {
        CodedBlock block;
        std::vector<Long> flat;
        while (!halt_.load(std::memory_order_relaxed)) {
            const size_t q = next_.fetch_add(1, std::memory_order_relaxed);
            if (q >= plan_.used) return;
            if (!Claim(q)) continue;  // the caller counts it
            Count(q, counter, block, flat);
            { std::lock_guard<std::mutex> lock(mutex_); }
            ready_.notify_one();
        }
    }

    Learner::PairPlan& plan_;
    const Long total_;
    const std::chrono::duration<double> beatPeriod_;
    std::vector<std::atomic<int>> state_;
    std::atomic<size_t> next_{0};
    std::atomic<bool> halt_{false};
    std::mutex mutex_;
    std::condition_variable ready_;
    std::vector<std::unique_ptr<db::GroupCounter>> twins_;
    std::vector<std::thread> threads_;
    CodedBlock block_;  // the caller's room
    std::vector<Long> flat_;
    size_t ahead_ = 0;  // the caller's next query to count while it waits
};

}  // namespace

void Learner::PlanPairs(PairPlan& plan, Integer i, Integer j) {
    const Integer n = numfld;
    const size_t side = plan.side;
    plan.used = 0;
    plan.handOver = false;
    plan.counter = nullptr;
    size_t cells = 0;
    Integer pi = i, pj = j;
    while (pi < n && plan.used < kChunkQueries && cells < kChunkCells) {
        if (!plan.known[size_t(pi) * side + size_t(pj)]) {
            if (plan.used == plan.queries.size()) plan.queries.emplace_back();
            PairPlanQuery& q = plan.queries[plan.used];
            q.i = pi;
            q.j = pj;
            q.rndBefore = vb::RndState();
            const Integer k = Widening(pi, pj, q.drawn, q.drew);
            q.m = Integer(k + 2);
            for (Integer t = 0; t < k; ++t) q.fld[t] = q.drawn[t];
            q.fld[k] = pi;
            q.fld[k + 1] = pj;
            bool direct = false;
            try {
                direct = DirectCount(std::vector<Integer>(q.fld, q.fld + k), pi, pj, q.count) &&
                         (!plan.counter || q.count.counter == plan.counter);
            } catch (const std::exception&) {
                // GetMI meets the error again and deals with it.
            }
            if (!direct) {
                // GetMI sends this query itself, drawing its fields again.
                vb::SetRndState(q.rndBefore);
                plan.handOver = true;
                break;
            }
            ++plan.used;
            plan.counter = q.count.counter;
            q.pairs.clear();
            q.mi.clear();
            q.margins.clear();
            for (Integer t = 0; t < q.m; ++t) q.ff[t] = FF(q.fld[t]);
            for (Integer u = 1; u <= k + 1; ++u)
                for (Integer v = Integer(u + 1); v <= k + 2; ++v) {
                    const size_t x = size_t(q.fld[u - 1]), y = size_t(q.fld[v - 1]);
                    if (plan.known[x * side + y]) continue;
                    plan.known[x * side + y] = plan.known[y * side + x] = 1;
                    q.pairs.emplace_back(u, v);
                    cells += size_t(q.ff[u - 1] + q.ff[v - 1]);
                }
        }
        NextPair(n, pi, pj);
    }
    plan.endI = pi;
    plan.endJ = pj;
    plan.rndEnd = vb::RndState();
}

void Learner::MergeQuery(const PairPlanQuery& q) {
    const Integer layer = NetIdx;
    if (q.drew)
        for (Integer t = 1; t <= 3; ++t) CondSet(t) = q.drawn[t - 1];
    for (Integer t = 1; t <= q.m; ++t) QryFld(t) = q.fld[t - 1];
    size_t at = 0;
    for (size_t p = 0; p < q.pairs.size(); ++p) {
        const auto [u, v] = q.pairs[p];
        const Integer x = q.fld[u - 1], y = q.fld[v - 1];
        for (Integer c = 1; c <= q.ff[u - 1]; ++c) VluCnt(layer, x, c) = q.margins[at++];
        for (Integer c = 1; c <= q.ff[v - 1]; ++c) VluCnt(layer, y, c) = q.margins[at++];
        const Single mi = q.mi[p];
        MICache(layer, x, y) = MICache(layer, y, x) = mi;
        MIWork(layer, x, y) = MIWork(layer, y, x) = mi;
    }
    const Single v = MICache(layer, q.i, q.j);
    MICache(layer, q.i, q.j) = v;
    if (settings_.pairPassBothCells) MICache(layer, q.j, q.i) = v;
}

bool Learner::ThreadedPairs(Single step, int threads, Integer& i, Integer& j) {
    const Integer n = numfld;
    const Integer layer = NetIdx;
    // Cells out of range raise inside GetMI, where the classifier swallows them: left to it.
    if (!NetTotal.InBounds(1, layer) || !FF.InBounds(1, n) || !MICache.InBounds(1, layer) ||
        !MICache.InBounds(2, n) || !MICache.InBounds(3, n) || !MIWork.InBounds(1, layer) ||
        !MIWork.InBounds(2, n) || !MIWork.InBounds(3, n) || !VluCnt.InBounds(1, layer) ||
        !VluCnt.InBounds(2, n) || !VluCnt.InBounds(3, MaxVlus) || !QryFld.InBounds(1, 5) ||
        !CondSet.InBounds(1, 3))
        return false;

    PairPlan plan;
    plan.side = size_t(n) + 1;
    plan.known.assign(plan.side * plan.side, 0);
    for (Integer x = 1; x <= n; ++x)
        for (Integer y = 1; y <= n; ++y)
            plan.known[size_t(x) * plan.side + size_t(y)] = MICache(layer, x, y) != settings_.notComputed;

    RndAtExit rnd;
    // A wait for a worker raises an event without progress every half beat, so that the host
    // sees events as often as in the pass pair by pair and may cancel while it waits.
    Clock::time_point lastEvent = Clock::now();
    auto beat = [&] { return Beat(lastEvent, settings_.beatSeconds / 2); };
    while (i < n) {
        PlanPairs(plan, i, j);
        ChunkCrew crew(plan, threads - 1, NetTotal(layer), std::chrono::duration<double>(settings_.beatSeconds / 4));
        // The chunk's pairs in order on this thread: each query's results, then the pair's event.
        size_t q = 0;
        for (; i != plan.endI || j != plan.endJ; NextPair(n, i, j)) {
            if (q < plan.used && plan.queries[q].i == i && plan.queries[q].j == j) {
                switch (crew.Await(q, beat)) {
                    case ChunkCrew::kDone: break;
                    case ChunkCrew::kFailed: return false;  // GetMI sends it and meets the error
                    case ChunkCrew::kCancelled: return true;
                }
                MergeQuery(plan.queries[q]);
                rnd.at = plan.RndAt(++q);
            }
            if (Progress(step)) return true;
            lastEvent = Clock::now();
        }
        rnd.at = plan.rndEnd;
        if (plan.handOver) return false;
    }
    return false;
}

void Learner::InitStruBN() {
    const Integer n = numfld;
    if (n < 2) return;
    // The budget is spread over the n (n - 1) / 2 pairs; a per-class network gets its share of
    // the multi-net's stage.
    double step = 2 * settings_.pairPassBudget / n / (n - 1);
    if (FirstFld == 1)
        StartStage("Init structure learning (BN)");
    else
        step /= FF(1);
    const Single s = Single(step);

    if (settings_.holdOutFilter && HoldOutSearch)
        WhereClause += (WhereClause.empty() ? " WHERE " : " And ") + db::HoldOutCondition(false) + " ";

    // A field with more values than the limit has no labels to code its cells by: it is never
    // linked.
    for (Integer i = FirstFld; i <= n; ++i) {
        if (FF(i) <= MaxVlus) continue;
        for (Integer j = 1; j <= n; ++j) {
            MICache(NetIdx, i, j) = 0;
            MICache(NetIdx, j, i) = 0;
        }
    }

    Integer i = FirstFld, j = Integer(FirstFld + 1);
    const Long pairs = Long(n - FirstFld + 1) * Long(n - FirstFld) / 2;
    if (pairsOnThreads && pairs >= kThreadedPairs) {
        const int threads = PassThreads();
        if (threads > 1 && ThreadedPairs(s, threads, i, j)) return;
    }
    // Pair by pair from (i, j): the whole pass, or what the threads left.
    for (; i < n; ++i, j = Integer(i + 1)) {
        for (; j <= n; ++j) {
            if (MICache(NetIdx, i, j) == settings_.notComputed) {
                const Single v = GetMI(i, j);
                MICache(NetIdx, i, j) = v;
                if (settings_.pairPassBothCells) MICache(NetIdx, j, i) = v;
            }
            // Every pair counts, computed or found in the cache.
            if (Progress(s)) return;
        }
    }

    // Unrelated features: the more a field tells about the class, the earlier it comes, so the
    // search orients and separates as if the most relevant fields were the causes. Orderings
    // already in ReachInit (domain knowledge, earlier pairs) win over this one.
    if (FirstFld == 1 && !bord && tmpNoOrd) {
        for (Integer i = 2; i < n; ++i) {
            for (Integer j = Integer(i + 1); j <= n; ++j) {
                const Single a = MICache(0, 1, i), b = MICache(0, 1, j);
                if (a > b)
                    UpdateReachInit(i, j);
                else if (a < b)
                    UpdateReachInit(j, i);
            }
        }
    }
}

std::vector<db::Value> Learner::ClassValues() {
    const Integer classes = FF(1);
    const vb::Array<db::Value> block =
        QueryBlock("select distinct " + FieldNames(1) + " from " + TableName, Long(classes) + 1);
    std::vector<db::Value> rows;
    if (block.dims() == 2)
        for (int32_t r = block.LBound(2); r <= block.UBound(2); ++r) rows.push_back(block(0, r));
    // Match by label rather than by position, so the values line up with VluLbl(1, k) however
    // the labels were obtained (the set-up's own query or a learning log).
    std::vector<db::Value> values;
    for (Integer k = 1; k <= classes; ++k) {
        const std::string& label = VluLbl(1, k);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const db::Value& v) {
            return !v.IsNull() && db::LabelText(v) == label;
        });
        if (it == rows.end())
            throw db::Error(db::errnum::kItemNotFound, "The class value " + label +
                                                           " is no longer in the table " +
                                                           TableName + ".");
        values.push_back(*it);
    }
    return values;
}

std::string Learner::ClassFilter(const std::vector<db::Value>& values, Integer k) {
    const db::TableDef def = Db->TableDefs(db::BareSqlName(TableName));
    const int16_t type = def.FieldByName(db::BareSqlName(FieldNames(1))).Type;
    return " WHERE " + FieldNames(1) + " = " + ClassLiteral(values.at(size_t(k - 1)), type);
}

void Learner::InitStruMN() {
    StartStage("Init structure learning (MN)");
    const std::vector<db::Value> values = ClassValues();
    for (Integer k = 1; k <= FF(1); ++k) {
        NetIdx = k;
        WhereClause = ClassFilter(values, k);
        InitStruBN();  // adds the hold-out condition while the driver searches
        if (Cancel) return;
    }
}

}  // namespace core
