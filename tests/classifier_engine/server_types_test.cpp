// A classifier learned on PostgreSQL from fields of types the server takes as no texts (an
// enum whose labels differ only in case and whose declaration order is not that of the texts,
// a uuid, a json) is the one learned from the same texts in a file: the same values, counts,
// mutual information and graph.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classifier_engine/data_engine.h"
#include "platform/vb/rnd.h"
#include "tests/classifier_engine/learning_host.h"
#include "tests/support/db_contract.h"
#include "tests/support/network_sampler.h"
#include "tests/support/odbc_servers.h"

namespace {

using vb::Integer;
using vb::Long;
using vb::Single;

const std::vector<std::string> kFields = {"Cls", "Mood", "Tag", "Doc"};

testsupport::TableSpec Table() {
    testsupport::Network net;
    const int c = net.AddNode("Cls", {"A", "B"}, {}, {{0.5, 0.5}});
    const int mood = net.AddNode("Mood", {"sad", "ok", "glad"}, {c}, {{0.7, 0.2, 0.1}, {0.1, 0.3, 0.6}});
    net.AddNode("Tag", {"a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11", "00000000-0000-0000-0000-00000000000f"}, {mood},
                {{0.9, 0.1}, {0.5, 0.5}, {0.2, 0.8}});
    net.AddNode("Doc", {"{\"a\": 1}", "[2]", "\"Z\""}, {c}, {{0.6, 0.3, 0.1}, {0.2, 0.2, 0.6}});
    const testsupport::SampledTable s =
        testsupport::SampleTable(net, 400, {.table = "Learn", .classNode = c, .holdOut = false, .seed = 11});
    testsupport::TableSpec t{"Learn", {}, s.cells};
    for (size_t i = 0; i < s.columns.size(); ++i) {
        EXPECT_EQ(s.columns[i], kFields[i]);
        t.columns.push_back({kFields[i], db::dbText, 40});
    }
    // Every third "ok" spelled "OK": another label of the enum, the same value in a file.
    for (size_t r = 0; r < t.rows.size(); r += 3)
        if (t.rows[r][1] == db::Value("ok")) t.rows[r][1] = db::Value("OK");
    return t;
}

struct Learned {
    vb::Array<std::string> classLabels;
    vb::Array<Integer> FF, graph;
    vb::Array<std::string> VluLbl;
    vb::Array<Long> VluCnt;
    vb::Array<Single> MICache;
};

Learned Learn(std::shared_ptr<db::Database> db) {
    vb::ResetRnd();
    zorvapi::DataEngine e;
    learning_host::SetUpLearning(e, db, "Learn", kFields, learning_host::Settings(1, true));
    Learned l;
    e.GetClsLbl(l.classLabels);
    Single threshold = 1;
    e.LearnStru(threshold);
    e.GetGraph(l.graph);
    l.FF = e.FF;
    l.VluLbl = e.VluLbl;
    l.VluCnt = e.VluCnt;
    l.MICache = e.MICache;
    return l;
}

TEST(ServerTypes, PostgreSqlEnumUuidAndJsonFieldsLearnAsTheirTexts) {
    const testsupport::TableSpec t = Table();
    testsupport::SqliteFileFactory files;
    const Learned want = Learn(files.Create({t}));
    ASSERT_EQ(want.FF(2), 3);  // "ok" and "OK" are one value
    bool linked = false;
    for (Integer j = 2; j <= Integer(kFields.size()); ++j) linked = linked || want.graph(0, 1, j) > 0;
    EXPECT_TRUE(linked);

    testsupport::PostgresOdbcFactory pg;
    auto db = pg.Create({});
    std::vector<std::string> sql = {"BEGIN", "CREATE TYPE mood AS ENUM ('glad', 'sad', 'OK', 'ok')",
                                    "CREATE TABLE \"Learn\" (\"Cls\" varchar(40), \"Mood\" mood, \"Tag\" uuid, "
                                    "\"Doc\" json)"};
    for (const auto& row : t.rows) {
        std::string values;
        for (const db::Value& v : row) values += (values.empty() ? "'" : ", '") + v.AsText() + "'";
        sql.push_back("INSERT INTO \"Learn\" VALUES (" + values + ")");
    }
    sql.push_back("COMMIT");
    testsupport::RunNativeSql(pg.lastConnect(), sql);
    const Learned got = Learn(db);
    EXPECT_EQ(got.classLabels, want.classLabels);
    EXPECT_EQ(got.FF, want.FF);
    EXPECT_EQ(got.VluLbl, want.VluLbl);
    EXPECT_EQ(got.VluCnt, want.VluCnt);
    EXPECT_EQ(got.MICache, want.MICache);
    EXPECT_EQ(got.graph, want.graph);
    db->Close();
}

}  // namespace
