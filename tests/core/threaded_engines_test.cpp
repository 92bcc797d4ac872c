// Both engines learn from a table of 33 fields with the pairwise pass on worker threads
// (BNSUITE_THREADS=8) and give what they give on one thread: the classifier's graph and the
// construction engine's result matrix, on a SQLite file (whose in-memory counter the threads
// share) and on PostgreSQL and MariaDB through ODBC (where every count goes through the query
// text); and a LearnStru after an InitLearnStru cancelled half-way, which leaves fields without
// labels. The tests run under a time limit, so that a pass that waits for good fails them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "classifier_engine/data_engine.h"
#include "construction_engine/data_set.h"
#include "platform/vb/rnd.h"
#include "tests/classifier_engine/learning_host.h"
#include "tests/construction_engine/init_fixture.h"
#include "tests/support/db_contract.h"
#include "tests/support/network_sampler.h"
#include "tests/support/odbc_servers.h"

namespace {

using vb::Integer;
using vb::Long;
using vb::Single;

// Cancels at the n-th event (0: never).
struct Sink : zorvapi::DataEngineEvents {
    int events = 0, cancelAt = 0;
    void PercentDone(Single, Single, bool& Cancel) override { Cancel = ++events == cancelAt; }
};

struct Threads {
    explicit Threads(const char* n) { setenv("BNSUITE_THREADS", n, 1); }
    ~Threads() { unsetenv("BNSUITE_THREADS"); }
};

// The class and 32 fields drawn from a known network, as text columns.
testsupport::TableSpec WideTable(std::vector<std::string>& fields) {
    testsupport::RandomNetworkOptions net;
    net.nodes = 33;
    net.maxStates = 3;
    testsupport::TableOptions opt;
    opt.table = "Wide";
    opt.classNode = 0;
    opt.holdOut = false;
    opt.seed = 50;
    const testsupport::SampledTable t = testsupport::SampleTable(testsupport::RandomNetwork(net, 50), 400, opt);
    testsupport::TableSpec wide{t.table, {}, t.cells};
    for (const std::string& c : t.columns) wide.columns.push_back({c, db::dbText, 20});
    fields = t.columns;
    return wide;
}

// The classifier's structure (a single net at a fixed threshold) after InitLearnStru, which the
// sink may cancel.
vb::Array<Integer> ClassifierGraph(std::shared_ptr<db::Database> db, const std::vector<std::string>& fields,
                                   int cancelAt = 0) {
    vb::ResetRnd();
    zorvapi::DataEngine e;
    Sink sink;
    sink.cancelAt = cancelAt;
    e.SetEventSink(&sink);
    learning_host::SetUpLearning(e, db, "Wide", fields, learning_host::Settings(1, true));
    sink.cancelAt = 0;
    Single threshold = 1;
    e.LearnStru(threshold);
    vb::Array<Integer> graph;
    e.GetGraph(graph);
    return graph;
}

vb::Array<Integer> ConstructionMatrix(std::shared_ptr<db::Database> db, const std::vector<std::string>& fields) {
    vb::ResetRnd();
    vrellapi::DataSet d;
    vrelltest::InitArgs a(fields);
    a.table = "Wide";
    a.Run(d, std::move(db));
    vb::Array<Integer> rst(vb::To(a.numfld - 1), vb::To(a.numfld - 1));
    Single perc = 1;
    bool bpres = false;
    d.Construct(perc, bpres, rst);
    return rst;
}

TEST(ThreadedEngines, EightThreadsLearnWhatOneLearnsOnEverySource) {
    std::vector<std::string> fields;
    const testsupport::TableSpec table = WideTable(fields);
    std::vector<std::pair<std::string, std::shared_ptr<testsupport::BackendFactory>>> sources = {
        {"SQLite file", std::make_shared<testsupport::SqliteFileFactory>()}};
    testsupport::StartOdbcServers();  // the servers are part of the test: it fails with why
    sources.emplace_back("PostgreSQL", std::make_shared<testsupport::PostgresOdbcFactory>());
    sources.emplace_back("MariaDB", std::make_shared<testsupport::MariaDbOdbcFactory>());
    for (auto& [name, factory] : sources) {
        std::shared_ptr<db::Database> db = factory->Create({table});
        vb::Array<Integer> graph[2], matrix[2], cancelled[2];
        for (int run = 0; run < 2; ++run) {
            Threads threads(run == 0 ? "1" : "8");
            graph[run] = ClassifierGraph(db, fields);
            matrix[run] = ConstructionMatrix(db, fields);
            // Cancelled while the labels load, the pass finds fields without labels.
            cancelled[run] = ClassifierGraph(db, fields, 10);
        }
        ASSERT_TRUE(graph[0].allocated()) << name;
        ASSERT_TRUE(matrix[0].allocated()) << name;
        EXPECT_TRUE(graph[1] == graph[0]) << name;
        EXPECT_TRUE(matrix[1] == matrix[0]) << name;
        EXPECT_TRUE(cancelled[1] == cancelled[0]) << name;
        db->Close();
    }
}

}  // namespace
