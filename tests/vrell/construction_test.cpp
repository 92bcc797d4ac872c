// vrell's construction run: the knowledge and choices as the engine receives them (a recording
// engine), the listing, the manual network of a skipped run, the run's own ODBC connection, and
// the real engine's cancel and error paths.
#include <QTimer>
#include <fstream>

#include "tests/support/odbc_servers.h"
#include "tests/vrell/vrell_fixture.h"
#include "vrell/result_listing.h"

namespace vrelltest {
namespace {

using Matrix = vb::Array<Integer>;

// An (n + 1) x (n + 1) matrix with the given cells set.
Matrix Cells(int n, std::vector<std::tuple<int, int, int>> cells) {
    // Both bounds run from 0 to n, so the matrix has n + 1 rows and columns; cells the list does
    // not name keep the array's initial value, which the tests treat as "no knowledge".
    Matrix m(vb::To(n), vb::To(n));
    // Each tuple is (row, column, value).
    for (const auto& [a, b, v] : cells) m(a, b) = Integer(v);
    return m;
}

// The array's bounds are 0 to names.size(), one slot more than there are names, and that last slot
// stays empty; for four names the upper bound is 4, as the engine's names array has.
vb::Array<std::string> Names(std::vector<std::string> names) {
    vb::Array<std::string> out(vb::To(int(names.size())));
    for (size_t i = 0; i < names.size(); ++i) out(int(i)) = names[i];
    return out;
}

// Two arrays match when they have the same rank, the same first bounds and equal cells; only ranks
// one and two are handled.
bool Same(const Matrix& a, const Matrix& b) {
    if (a.dims() != b.dims() || a.LBound(1) != b.LBound(1) || a.UBound(1) != b.UBound(1)) return false;
    if (a.dims() == 1) {
        for (int i = a.LBound(1); i <= a.UBound(1); ++i)
            if (a(i) != b(i)) return false;
        return true;
    }
    // For a matrix, the second dimension is compared by its upper bound only.
    if (a.UBound(2) != b.UBound(2)) return false;
    for (int i = a.LBound(1); i <= a.UBound(1); ++i)
        for (int j = a.LBound(2); j <= a.UBound(2); ++j)
            if (a(i, j) != b(i, j)) return false;
    return true;
}

// Three arguments: the result matrix, the field names and the field count.
TEST(ResultListing, LinkTextsBlanksAndLineBreaks) {
    const vb::Array<std::string> names = Names({"A", "B", "C", "D", "E", "F"});
    Matrix rst = Cells(6, {{0, 1, 1}, {0, 2, 2}, {1, 2, 3}, {2, 3, 4}});
    // Code 1 lists as "->", 2 as "<-", 3 as "--" and 4 as "<>"; each link is followed by three
    // spaces, and a line ends with CRLF after four links.
    EXPECT_EQ(vrell::ListLinks(rst, names, 6), "A -> B   A <- C   B -- C   C <> D   \r\n");
    // A fifth link starts a second line, which gets no CRLF because it holds fewer than four
    // links.
    rst(4, 5) = 1;
    rst(0, 0) = -1;  // the cancel mark is no link
    EXPECT_EQ(vrell::ListLinks(rst, names, 6), "A -> B   A <- C   B -- C   C <> D   \r\nE -> F   ");
    // With no links the listing is empty.
    EXPECT_EQ(vrell::ListLinks(Cells(2, {}), Names({"A", "B"}), 2), "");
}

// The export's refusal names the first ten links without direction, in pair order, and counts
// the rest; links with a direction, or whose ends reach each other (4), are not named.
TEST(ResultListing, TheRefusedExportNamesTheLinksWithoutDirection) {
    // Fourteen fields allow a chain of 13 links, more than the ten the message names.
    std::vector<std::string> fields;
    for (int k = 0; k < 14; ++k) fields.push_back("R_LNLW_" + std::to_string(k));
    const vb::Array<std::string> names = Names(fields);
    // A link coded 1 has a direction, and code 4 is not reported either, so nothing is refused.
    Matrix rst = Cells(14, {{0, 1, 1}, {2, 3, 4}});
    EXPECT_EQ(vrell::UnorientedLinksMessage(rst, names, 14), "");
    const std::string head = " edges have not been oriented, please use 'BN editor' to orient them first.\n";
    // One link coded 3 gives the count, the fixed text, a blank line and then the pair.
    rst(1, 2) = 3;
    EXPECT_EQ(vrell::UnorientedLinksMessage(rst, names, 14), "1" + head + "\nR_LNLW_1 -- R_LNLW_2");
    std::string named;
    // The chain sets code 3 on (k, k + 1) for k = 0 to 12, overwriting (0,1), (1,2) and (2,3), so
    // 13 links are undirected; only k = 0 to 9 are named.
    for (int k = 0; k < 13; ++k) {
        rst(k, k + 1) = 3;
        if (k < 10) named += "\nR_LNLW_" + std::to_string(k) + " -- R_LNLW_" + std::to_string(k + 1);
    }
    // 13 links with ten named leaves "and 3 more."
    EXPECT_EQ(vrell::UnorientedLinksMessage(rst, names, 14), "13" + head + named + "\nand 3 more.");
}

class ConstructionTest : public VrellTest {
protected:
    // Finish on the log page starts the run.
    void Finish() { wizard->NavButton(kFinish)->click(); }
    // The first engine the wizard created during the test.
    RecordingDataSet& Engine() { return *engines.at(0); }
};

TEST_F(ConstructionTest, WithoutKnowledgeTheEngineGetsThePage4ChoicesAndZeroArrays) {
    OpenTable(sample);
    ToLogPage();
    Finish();
    // Step 7 is the "Finished!" page.
    ASSERT_EQ(wizard->CurStep, 7);
    RecordingDataSet& e = Engine();
    EXPECT_EQ(e.table, "Sample");
    EXPECT_EQ(e.fields, 4);
    EXPECT_EQ(e.database, wizard->DataDb);
    // The names follow the table's field order, which puts D before C.
    EXPECT_EQ((std::vector<std::string>{e.names(0), e.names(1), e.names(2), e.names(3)}),
              (std::vector<std::string>{"A", "B", "D", "C"}));
    // The names array ends one past the four fields.
    EXPECT_EQ(e.names.UBound(), 4);
    // No frequency field is passed as an empty name.
    EXPECT_EQ(e.frequency, "");
    EXPECT_FALSE(e.ordered);
    // Ordering, cause and forbidden-link matrices arrive as empty 0..4 squares.
    for (const Matrix* m : {&e.po, &e.ce, &e.fl}) EXPECT_TRUE(Same(*m, Cells(4, {})));
    // Roots and leaves are one-dimensional 0..4 arrays with no field marked.
    EXPECT_TRUE(Same(e.rt, Matrix(vb::To(4))));
    EXPECT_TRUE(Same(e.lf, Matrix(vb::To(4))));
    // The default threshold is 1.0 and preserving is off.
    EXPECT_FLOAT_EQ(e.threshold, 1.0f);
    EXPECT_FALSE(e.preserve);
}

TEST_F(ConstructionTest, PartialOrderingCausesForbiddenLinksRootsAndSettings) {
    OpenTable(sample);
    // Choosing D as the frequency field removes it from the model's fields, leaving three.
    wizard->table->cboFrq->setCurrentIndex(3);  // D, which leaves the fields
    wizard->NavButton(kNext)->click();
    ASSERT_EQ(wizard->NumFlds, 3);  // A, B, C
    // The first argument picks the kind of pair: 2 a cause, 1 an ordering and 3 a forbidden link,
    // as the comments on these calls show.
    AddPair(2, 0, 1);               // A -> B
    AddPair(2, 1, 2);               // B -> C
    AddPair(1, 0, 2);               // A before C, also an indirect cause
    AddPair(3, 0, 2);               // no link A - C
    wizard::KnowledgePage& k = *wizard->knowledge->page;
    // The list at index 7 holds the roots and the one at index 8 the leaves.
    k.lstfld[7]->item(0)->setCheckState(Qt::Checked);  // A a root
    k.lstfld[8]->item(2)->setCheckState(Qt::Checked);  // C a leaf
    k.chkpreserve->click();
    wizard->knowledge->CmbEps->setCurrentIndex(16);  // "0.5"
    wizard->NavButton(kNext)->click();
    // Step 6 is the log page.
    ASSERT_EQ(wizard->CurStep, 6);
    Finish();
    RecordingDataSet& e = Engine();
    EXPECT_EQ(e.frequency, "D");
    EXPECT_FLOAT_EQ(e.threshold, 0.5f);
    EXPECT_TRUE(e.preserve);
    // Each cause sets 1 at (cause, effect).
    EXPECT_TRUE(Same(e.ce, Cells(3, {{0, 1, 1}, {1, 2, 1}})));
    // Each cause also counts as an ordering at 1, while the ordering entered on its own shows as
    // 2.
    EXPECT_TRUE(Same(e.po, Cells(3, {{0, 1, 1}, {1, 2, 1}, {0, 2, 2}})));
    // A forbidden link is set in both directions.
    EXPECT_TRUE(Same(e.fl, Cells(3, {{0, 2, 1}, {2, 0, 1}})));
    // Roots and leaves are flags per field: A is index 0 and C is index 2.
    Matrix rt(vb::To(3)), lf(vb::To(3));
    rt(0) = 1;
    lf(2) = 1;
    EXPECT_TRUE(Same(e.rt, rt));
    EXPECT_TRUE(Same(e.lf, lf));
}

TEST_F(ConstructionTest, ACompleteOrderingReordersTheFieldsAndMovesTheKnowledge) {
    OpenTable(sample);
    wizard->NavButton(kNext)->click();
    AddPair(2, 0, 1);  // A -> B
    AddPair(3, 1, 2);  // no link B - D
    wizard::KnowledgePage& k = *wizard->knowledge->page;
    // The list at index 4 is the complete ordering; row 3 is C in the order A, B, D, C, and three
    // moves up bring it to the top.
    k.lstfld[4]->setCurrentRow(3);  // C to the top: C, A, B, D
    for (int i = 0; i < 3; ++i) k.cmdup_Click();
    wizard->NavButton(kNext)->click();
    ASSERT_EQ(wizard->CurStep, 6);
    // The recording engine applies this to its result; in the new order, indexes 1 and 2 are A and
    // B.
    result = [](Matrix& rst) { rst(1, 2) = 1; };
    Finish();
    RecordingDataSet& e = Engine();
    EXPECT_TRUE(e.ordered);
    EXPECT_EQ((std::vector<std::string>{e.names(0), e.names(1), e.names(2), e.names(3)}),
              (std::vector<std::string>{"C", "A", "B", "D"}));
    // The cause A -> B moves from (0,1) to (1,2) with the new order.
    EXPECT_TRUE(Same(e.ce, Cells(4, {{1, 2, 1}})));
    // The forbidden B - D becomes (2,3) and (3,2).
    EXPECT_TRUE(Same(e.fl, Cells(4, {{2, 3, 1}, {3, 2, 1}})));
    // With a complete ordering, the causes are not repeated in the ordering matrix.
    EXPECT_TRUE(Same(e.po, Cells(4, {})));
    // The listing names the fields in the engine's order.
    EXPECT_EQ(wizard->finished->txtrst->toPlainText(), "A -> B   ");
}

TEST_F(ConstructionTest, ASkippedRunListsTheCausesAndEffectsAlsoAgainstTheFieldOrder) {
    OpenTable(sample);
    wizard->NavButton(kNext)->click();
    AddPair(2, 0, 1);  // A -> B
    // In the field order A, B, D, C, index 3 is C and index 2 is D.
    AddPair(2, 3, 2);  // C -> D: the cause comes after its effect in the field order
    wizard->NavButton(kNext)->click();
    // The single prompt that Next raises on the log page is answered yes, and the wizard goes to
    // step 7 without calling Construct.
    fake.prompts.answers = {true};
    wizard->NavButton(kNext)->click();
    fake.prompts.Take();
    ASSERT_EQ(wizard->CurStep, 7);
    EXPECT_EQ(Engine().constructs, 0);
    // The manual network keeps the upper triangle: C -> D is stored at (D, C) as 2, because C has
    // the higher index.
    EXPECT_EQ(wizard->rst(0, 1), 1);
    EXPECT_EQ(wizard->rst(2, 3), 2);
    // The code-2 link lists as "D <- C", taking the names in row order.
    EXPECT_EQ(wizard->finished->txtrst->toPlainText(), "A -> B   D <- C   ");
}

TEST_F(ConstructionTest, AnOdbcSourceRunsOnAConnectionOfItsOwnLeftOpen) {
    const testsupport::OdbcServers& servers = testsupport::StartOdbcServers();
    MakeWizard();
    wizard->NavButton(kNext)->click();
    // Row 16 of the format list is the ODBC source.
    wizard->format->lstdbfmt->setCurrentRow(16);
    wizard->NavButton(kNext)->click();
    // Step 3 is the ODBC page.
    ASSERT_EQ(wizard->CurStep, 3);
    wizard->odbc->values->cboDrivers->setEditText(QString::fromStdString(servers.sqliteDriver));
    wizard->odbc->values->txtDatabase->setText(sample);
    wizard->NavButton(kNext)->click();
    ASSERT_EQ(wizard->CurStep, 4);
    wizard->table->cboTbName->setCurrentIndex(wizard->table->cboTbName->findText("Sample"));
    ToLogPage();
    Finish();
    ASSERT_EQ(wizard->CurStep, 7);
    RecordingDataSet& e = Engine();
    ASSERT_TRUE(e.database);
    // The run gets its own connection, not the wizard's data database.
    EXPECT_NE(e.database, wizard->DataDb);
    // A use count of 1 means only the engine still holds the connection.
    EXPECT_EQ(e.database.use_count(), 1);  // the wizard let go of it
    // rfind with position 0 tests for the "ODBC;" prefix.
    EXPECT_EQ(e.database->Connect().rfind("ODBC;", 0), 0u);
    // Still open: the engine reads through it later.
    EXPECT_EQ(e.database->OpenRecordset("SELECT Count(*) FROM Sample")->GetRows(1)(0, 0).ToDouble(), 800);
}

TEST_F(ConstructionTest, CancelPostedBeforeFinishStopsTheRealEngineInItsFirstProgressEvent) {
    realEngine = true;
    OpenTable(sample);
    ToLogPage();
    // The zero timer fires only when the event loop turns, which happens inside the run's first
    // progress event, so the cancel arrives after Finish has started the engine.
    QTimer::singleShot(0, wizard.get(), [this] {
        fake.prompts.answers = {true};
        wizard->NavButton(kCancel)->click();
    });
    Finish();
    // Exactly one question, the cancel question, is asked.
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("Cancel the construction process?")});
    // The cancelled run stays on the log page, releases the engine, hides the progress controls,
    // shows no listing and enables Back again.
    EXPECT_EQ(wizard->CurStep, 6);
    EXPECT_FALSE(wizard->MyDataSet);
    EXPECT_FALSE(wizard->Running);
    EXPECT_TRUE(wizard->logs->ProgressBar1->isHidden());
    EXPECT_TRUE(wizard->logs->lblprocessing->isHidden());
    EXPECT_TRUE(wizard->finished->txtrst->toPlainText().isEmpty());
    EXPECT_TRUE(wizard->NavButton(kBack)->isEnabled());
}

TEST_F(ConstructionTest, CancelDuringConstructionMarksTheResultAndKeepsThePage) {
    realEngine = true;
    OpenTable(sample);
    ToLogPage();
    // The handler sets the cancel flag on the first progress update after construction begins.
    QObject::connect(wizard->logs->ProgressBar1, &QProgressBar::valueChanged, wizard.get(), [this] {
        if (wizard->StatusStr == "Construction in progress...") wizard->CancelCall = -1;
    });
    Finish();
    EXPECT_EQ(wizard->CurStep, 6);
    // A cancelled run leaves -1 at (0,0), the same mark the listing skips.
    EXPECT_EQ(wizard->rst(0, 0), -1);
    EXPECT_TRUE(wizard->MyDataSet);  // until the next run replaces it
    EXPECT_TRUE(wizard->logs->ProgressBar1->isHidden());
    EXPECT_TRUE(wizard->finished->txtrst->toPlainText().isEmpty());
}

// The handler truncates to whole percents, caps at 100 and copies the cancel state into its output
// argument.
TEST_F(ConstructionTest, TheProgressHandlerShowsWholePercentsUpTo100AndHandsBackTheCancel) {
    MakeWizard();
    wizard->StatusStr = "Construction in progress...";
    bool cancel = true;
    // 42.7 shows as 42, and cancel comes back false because CancelCall is not -1.
    wizard->MyDataSet_PercentDone(42.7f, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(wizard->logs->ProgressBar1->value(), 42);
    EXPECT_EQ(wizard->logs->lblprocessing->text(), "Construction in progress...42%");
    wizard->CancelCall = -1;
    // 250 is capped at 100, and CancelCall = -1 makes cancel true.
    wizard->MyDataSet_PercentDone(250.0f, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(wizard->logs->ProgressBar1->value(), 100);
    EXPECT_EQ(wizard->logs->lblprocessing->text(), "Construction in progress...100%");
}

TEST_F(ConstructionTest, ClosingTheWindowDuringARunCancelsItAndClosesWhenItHasEnded) {
    realEngine = true;
    OpenTable(sample);
    ToLogPage();
    bool asked = false;
    // The asked flag limits the checks and the close to the first progress update while the run is
    // on.
    QObject::connect(wizard->logs->ProgressBar1, &QProgressBar::valueChanged, wizard.get(), [this, &asked] {
        if (asked || !wizard->Running) return;
        asked = true;
        // Cancel is the one control left to act on the run.
        for (int b : {kHelp, kBack, kNext, kFinish, 5}) EXPECT_FALSE(wizard->NavButton(b)->isEnabled()) << b;
        EXPECT_TRUE(wizard->NavButton(kCancel)->isEnabled());
        for (QWidget* w : std::initializer_list<QWidget*>{wizard->logs->cmdlog1, wizard->logs->cmdlog2,
                                                           wizard->logs->txtinputlog, wizard->logs->txtoutputlog})
            EXPECT_FALSE(w->isEnabled());
        fake.prompts.answers = {true};
        // Closing asks the cancel question, answered yes; the window waits for the engine to end.
        wizard->close();
        EXPECT_FALSE(wizard->Unloaded());  // not while the engine runs
    });
    Finish();
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("Cancel the construction process?")});
    // After Finish returns, the run has ended and the window is gone.
    EXPECT_TRUE(wizard->Unloaded());
    EXPECT_FALSE(wizard->Running);
    EXPECT_TRUE(wizard->finished->txtrst->toPlainText().isEmpty());
}

TEST_F(ConstructionTest, AnInputLogOfAnotherTableIsTheEnginesErrorAndReleasesIt) {
    // A log written by a run over another table.
    testsupport::TableSpec other{"Other", {{"X", db::dbText}, {"Y", db::dbText}}, {}};
    for (int r = 0; r < 40; ++r) other.rows.push_back({db::Value(r % 2 ? "p" : "q"), db::Value(r % 3 ? "u" : "v")});
    const std::string otherFile = Path("other.db").toStdString(), log = Path("other.log").toStdString();
    testsupport::CreateSqliteFile(otherFile, {other});
    {
        // The engine and the database are released at the end of this block, before the wizard's
        // run begins.
        std::shared_ptr<vrellapi::IDataSet> engine = NewRealDataSet();
        std::shared_ptr<db::Database> database = db::DBEngine::OpenDatabase(otherFile, false, true, "");
        // Setting logo to the log path makes this direct run write its output log there.
        std::string tb = "Other", cnt, logi, logo = log;
        Integer n = 2;
        vb::Array<std::string> names = Names({"X", "Y"});
        Matrix po = Cells(2, {}), ce = po, fl = po, rt(vb::To(2)), lf(vb::To(2));
        bool bord = false, bpres = false;
        vb::Single perc = 1;
        Matrix rst = Cells(2, {});
        engine->Init(database, tb, n, names, cnt, bord, po, ce, fl, rt, lf, logi, logo);
        engine->Construct(perc, bpres, rst);
    }
    realEngine = true;
    OpenTable(sample);
    ToLogPage();
    // That log becomes the wizard's input log over Sample.
    wizard->logs->txtinputlog->setText(QString::fromStdString(log));
    Finish();
    // The engine rejects the log with one plain message, and the page stays on step 6 with the
    // engine released.
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Plain("Invalid input log file")});
    EXPECT_EQ(wizard->CurStep, 6);
    EXPECT_FALSE(wizard->MyDataSet);
    EXPECT_TRUE(wizard->logs->lblprocessing->isHidden());
}

}  // namespace
}  // namespace vrelltest
