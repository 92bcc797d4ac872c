// "Finished!": the network editor's exchange with the result, the export with its progress
// window, and the running report saved and printed.
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <filesystem>

#include "tests/vrell/vrell_fixture.h"
#include "wizard_common/model/running_report.h"

namespace vrelltest {
namespace {

// Title that the export's file dialog request must carry; the export test compares it with the
// first recorded request.
const QString kExportTitle = "Export the result to Netica, Hugin or Interchange format";

// Fixture that drives the wizard to page 7 with a scripted result, looks fields up by name, reads
// pairs from the upper triangle of rst and runs code while the modal editor is open.
class FinishTest : public VrellTest {
protected:
    // A run over the sample's four fields whose result is `cells` ((i, j, code), i < j).
    void RunTo7(std::vector<std::array<int, 3>> cells) {
        // Kept in the fixture's `result` field, which is copied into each engine when the wizard
        // creates it, so it must be set before the Finish click; the engine's Construct then calls
        // it to fill rst.
        result = [cells](vb::Array<Integer>& rst) {
            // Cells address the upper triangle only, so callers pass i < j.
            for (const auto& c : cells) rst(c[0], c[1]) = Integer(c[2]);
        };
        // OpenTable builds the wizard first if there is none yet.
        OpenTable(sample);
        ToLogPage();
        // Finish on page 6 creates the engine and runs construction; the assert stops the test
        // before later steps act on the wrong page.
        wizard->NavButton(kFinish)->click();
        ASSERT_EQ(wizard->CurStep, 7);
    }
    // Newest engine the wizard created; this needs at least one run first, which RunTo7 provides.
    RecordingDataSet& Engine() { return *engines.back(); }
    // Linear search of the field names; returns -1 when the name is not a field.
    int Index(const char* name) const {
        for (int i = 0; i < wizard->NumFlds; ++i)
            if (wizard->arrfldnm(i) == name) return i;
        return -1;
    }
    // Each pair is stored once in rst at (smaller index, larger index), so the indices are swapped
    // as needed, e.g. A at 2 and C at 0 reads rst(0, 2).
    Integer Cell(const char* a, const char* b) const {
        const int i = Index(a), j = Index(b);
        return i < j ? wizard->rst(i, j) : wizard->rst(j, i);
    }
    // Opens the editor; `inside` runs while it is shown modal.
    void OpenEditor(const std::function<void(vrell::FrmBNeditor&)>& inside) {
        // The check is queued because the click below does not return while the editor runs its
        // modal loop; the queued call runs inside that loop, when the editor is already visible.
        QTimer::singleShot(0, [this, inside] {
            vrell::FrmBNeditor* e = wizard->Editor();
            ASSERT_NE(e, nullptr);
            ASSERT_TRUE(e->isVisible());
            inside(*e);
            // If `inside` left the editor open, rejecting it ends the modal loop so that the click
            // returns.
            if (e->isVisible()) e->reject();
        });
        // Blocks until the editor is closed or hidden.
        wizard->finished->cmdeditor->click();
    }
    // Fires the editor's action registered under `key`, such as "return" or "cancel".
    static void Press(vrell::FrmBNeditor& e, const char* key) { e.Action(key)->trigger(); }
};

TEST_F(FinishTest, ReturnWritesTheLinksAlongTheClosureKeepsTheFirstResultAndListsTheEdit) {
    // A -> B -> C and A -- C: the path orients A -- C; D <> C stays a link without direction.
    ASSERT_NO_FATAL_FAILURE(RunTo7({}));
    // Writes a link from a to b. Codes 1 and 2 give the direction relative to storage order, so a
    // reversed pair swaps them: set("B","A",1) with A before B stores 2. Codes 3 and 4 are stored
    // unchanged.
    auto set = [this](const char* a, const char* b, Integer code) {
        const int i = Index(a), j = Index(b);
        wizard->rst(std::min(i, j), std::max(i, j)) = i < j ? code : Integer(code == 1 ? 2 : code == 2 ? 1 : code);
    };
    set("A", "B", 1);
    set("B", "C", 1);
    set("A", "C", 3);
    set("D", "C", 4);
    OpenEditor([](vrell::FrmBNeditor& e) {
        EXPECT_EQ(e.windowTitle(), "Belief Network Editor - Sample");
        EXPECT_EQ(e.pane->model().NodeCount(), 4);
        // A node's caption is its field name with one leading blank.
        EXPECT_EQ(e.pane->model().Node(1).Text(), " " + e.pane->model().NodeName(1));
        EXPECT_EQ(e.Action("return")->toolTip(), "Save changes && return");
        EXPECT_TRUE(e.Action("draw")->isCheckable());
        // Return saves into rst and hides the window instead of destroying it, which the next
        // checks rely on.
        Press(e, "return");
    });
    // BneLoad stays true while a hidden editor is kept for reuse.
    EXPECT_TRUE(wizard->BneLoad);
    ASSERT_NE(wizard->Editor(), nullptr);
    EXPECT_FALSE(wizard->Editor()->isVisible());
    const int a = Index("A"), c = Index("C");
    // The directed path A -> B -> C orients the code-3 link A -- C as A -> C, which is stored as 1
    // or 2 depending on which field comes first.
    EXPECT_EQ(Cell("A", "C"), a < c ? 1 : 2);
    // Code 4 comes back from the editor as 3.
    EXPECT_EQ(Cell("D", "C"), 3);
    EXPECT_EQ(Cell("A", "B"), Index("A") < Index("B") ? 1 : 2);
    EXPECT_EQ(wizard->rstSaved(0, 0), 7);
    // rstSaved still holds the run's result, with D–C at its original 4.
    EXPECT_EQ(wizard->rstSaved(std::min(Index("D"), c), std::max(Index("D"), c)), 4);
    const QString text = wizard->finished->txtrst->toPlainText();
    // Each return appends a section that starts after a blank line.
    const qsizetype at = text.indexOf("\n\nAfter editing:\n");
    ASSERT_GE(at, 0);
    // Four links on one line, each with three blanks.
    const QStringList edited = text.mid(at).split("\n", Qt::SkipEmptyParts);
    // The section is only the heading and one line of links.
    ASSERT_EQ(edited.size(), 2);
    EXPECT_EQ(edited[1].count("   "), 4);

    // Reopened, the hidden window shows the edit; a second return keeps the first result.
    vrell::FrmBNeditor* first = wizard->Editor();
    // The hidden window is reused, so the same object is shown again.
    OpenEditor([first](vrell::FrmBNeditor& e) {
        EXPECT_EQ(&e, first);
        Press(e, "return");
    });
    EXPECT_EQ(wizard->rstSaved(std::min(Index("D"), c), std::max(Index("D"), c)), 4);
    // A second return leaves rstSaved alone: A–C still has the 3 of the first result, not the
    // edited direction.
    EXPECT_EQ(wizard->rstSaved(std::min(a, c), std::max(a, c)), 3);
    // The second return adds one more "After editing:" section to the result text.
    EXPECT_EQ(text.count("After editing:") + 1, wizard->finished->txtrst->toPlainText().count("After editing:"));

    // Cancel drops the window; the next one starts again from rst.
    OpenEditor([](vrell::FrmBNeditor& e) { Press(e, "cancel"); });
    // Cancel destroys the editor outright and clears BneLoad.
    EXPECT_EQ(wizard->Editor(), nullptr);
    EXPECT_FALSE(wizard->BneLoad);
    // Clearing A–C shows that a fresh editor reads rst and not the state of the cancelled one.
    wizard->rst(std::min(a, c), std::max(a, c)) = 0;
    OpenEditor([a, c](vrell::FrmBNeditor& e) {
        // Linked() numbers nodes from 1, so field i is node i + 1; 0 in both directions means no
        // link.
        EXPECT_EQ(e.pane->model().Linked()(a + 1, c + 1), 0);
        EXPECT_EQ(e.pane->model().Linked()(c + 1, a + 1), 0);
        Press(e, "return");
    });

    // Back from page 7 unloads the editor.
    wizard->NavButton(kBack)->click();
    // Leaving page 7 destroys even a hidden editor.
    EXPECT_EQ(wizard->Editor(), nullptr);
    EXPECT_FALSE(wizard->BneLoad);
}

TEST_F(FinishTest, EveryCodeComesInAsALinkAndOutUnchangedButThreeAndFourGiveThree) {
    ASSERT_NO_FATAL_FAILURE(RunTo7({}));
    // Four fields, pairs (0,1) 1, (0,2) 2, (1,3) 3, (2,3) 4: no path orients 3 or 4.
    wizard->rst(0, 1) = 1;
    wizard->rst(0, 2) = 2;
    wizard->rst(1, 3) = 3;
    wizard->rst(2, 3) = 4;
    vb::Array<std::string> names(vb::To(4));
    vb::Array<int16_t> graph(vb::To(4), vb::To(4)), ord(vb::To(4), vb::To(4));
    // GetValue turns rst into 1-based arrays: names(k) is field k-1, graph marks a link in both
    // directions and ord marks its direction.
    wizard->GetValue(names, graph, ord);
    EXPECT_EQ(names(1), wizard->arrfldnm(0));
    // Each of the four links sets both of its graph cells, 4 x 2 = 8.
    EXPECT_EQ(graph(1, 2) + graph(2, 1) + graph(1, 3) + graph(3, 1) + graph(2, 4) + graph(4, 2) + graph(3, 4) +
                  graph(4, 3),
              8);
    // Code 1 on (0,1) gives node 1 -> node 2; code 2 on (0,2) points back, node 3 -> node 1.
    EXPECT_EQ(ord(1, 2), 1);
    EXPECT_EQ(ord(3, 1), 1);
    // Codes 3 and 4 leave ord empty in both directions.
    EXPECT_EQ(ord(2, 4) + ord(4, 2) + ord(3, 4) + ord(4, 3), 0);
    // Writing back keeps 1 and 2. ord cannot tell 3 from 4, so both return as 3, and the pair
    // (0,3), absent from graph, stays 0.
    wizard->PutValue(graph, ord);
    EXPECT_EQ(wizard->rst(0, 1), 1);
    EXPECT_EQ(wizard->rst(0, 2), 2);
    EXPECT_EQ(wizard->rst(1, 3), 3);
    EXPECT_EQ(wizard->rst(2, 3), 3);
    EXPECT_EQ(wizard->rst(0, 3), 0);
}

TEST_F(FinishTest, TheEditorWindowKeepsItsMinimumSize) {
    ASSERT_NO_FATAL_FAILURE(RunTo7({{0, 1, 1}}));
    // Built directly on the stack rather than through the wizard's button.
    vrell::FrmBNeditor editor(fake.bundle(), *wizard);
    editor.show();
    editor.resize(200, 100);  // 3000 x 1500 twips
    QApplication::processEvents();
    // Minimum of 4000 x 1800 twips at 15 twips per pixel, i.e. 266 x 120 pixels after integer
    // division.
    EXPECT_GE(editor.width(), 4000 / 15);
    EXPECT_GE(editor.height(), 1800 / 15);
    // The viewport leaves the toolbar's and the bars' margins of the window.
    editor.resize(600, 400);
    QApplication::processEvents();
    // Viewport in twips: 600 px is 9000 twips, less 200 for the margins, giving 8800; the height
    // is 6000 - 896 = 5104.
    EXPECT_EQ(editor.pane->model().ViewportWidth(), 600 * 15 - 200);
    EXPECT_EQ(editor.pane->model().ViewportHeight(), 400 * 15 - 896);
}

TEST_F(FinishTest, ExportRefusesUnorientedLinksAndAskedFilesAndHandsRstUnchanged) {
    // Pairs (0,1) and (1,2) hold code 3 and (2,3) holds 1, so two links are unoriented.
    ASSERT_NO_FATAL_FAILURE(RunTo7({{0, 1, 3}, {1, 2, 3}, {2, 3, 1}}));
    EXPECT_EQ(wizard->finished->cmdexport->toolTip(), "Export the belief net to other formats");
    const QString target = Path("net.dne");
    // Links without direction are named before any file is asked for.
    const std::string& a = wizard->arrfldnm(0);
    const std::string& b = wizard->arrfldnm(1);
    const std::string& c = wizard->arrfldnm(2);
    wizard->finished->cmdexport->click();
    // Each code-3 pair is listed as "name -- name" on its own line, in pair order.
    EXPECT_EQ(fake.prompts.Take(),
              std::vector<Box>{Plain(QString::fromStdString(
                  "2 edges have not been oriented, please use 'BN editor' to orient them first.\n\n" + a + " -- " +
                  b + "\n" + b + " -- " + c))});
    // Neither the engine nor the file dialog is reached while any link is unoriented.
    EXPECT_EQ(Engine().learnCPs, 0);
    EXPECT_TRUE(fake.files.requests.empty());
    // Code 4 does not count as unoriented, so the count drops to one.
    wizard->rst(0, 1) = 4;
    wizard->finished->cmdexport->click();
    EXPECT_EQ(fake.prompts.Take(),
              std::vector<Box>{Plain(QString::fromStdString(
                  "1 edges have not been oriented, please use 'BN editor' to orient them first.\n\n" + b + " -- " + c))});
    EXPECT_TRUE(fake.files.requests.empty());
    wizard->rst(1, 2) = 4;

    // A read-only file is refused before any question; No to the question writes nothing.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // Owner read only, so the chosen file cannot be written.
    std::filesystem::permissions(target.toStdString(), std::filesystem::perms::owner_read);
    fake.files.answers = {target};
    wizard->finished->cmdexport->click();
    EXPECT_EQ(fake.prompts.Take(),
              std::vector<Box>{Warning("The selected file '" + target + "' is not a normal read-write file.")});
    // The refusal comes after the dialog has returned the file.
    ASSERT_EQ(fake.files.requests.size(), 1u);
    EXPECT_EQ(fake.files.requests[0].title, kExportTitle);
    EXPECT_EQ(fake.files.requests[0].filter,
              "Netica file (*.dne)|*.dne|Hugin net file (*.net)|*.net|Bayesian Interchange 0.15 (*.bif)|*.bif");
    // Write permission is restored so that the later rounds can overwrite the file.
    std::filesystem::permissions(target.toStdString(), std::filesystem::perms::owner_all);
    fake.files.answers = {target};
    fake.prompts.answers = {false};
    wizard->finished->cmdexport->click();
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("The selected file'" + target + "' exists, overwrite?")});
    EXPECT_EQ(Engine().learnCPs, 0);

    // Only code 4 left: the engine gets rst as it stands, the window ends on its success text.
    const vb::Array<Integer> before = wizard->rst;
    bool checked = false;
    // Runs inside LearnCP just after its progress event of 40, so it sees the window in the middle
    // of the call.
    Engine().duringLearnCP = [&] {
        vrell::FrmLearnCP* w = wizard->LearnCPWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "Tormid - Parameter Learning");
        EXPECT_EQ(w->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), w);  // the wizard takes no input
        EXPECT_FALSE(w->btnOK->isEnabled());
        EXPECT_EQ(w->Label1->text(), "BN parameter learning in progress...40%");
        EXPECT_EQ(w->ProgressBar1->value(), 40);
        checked = true;
    };
    // Runs twice so that the second export must reset the label, bar and button left by the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        checked = false;
        fake.files.answers = {target};
        fake.prompts.answers = {true};
        wizard->finished->cmdexport->click();
        EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("The selected file'" + target + "' exists, overwrite?")});
        EXPECT_TRUE(checked);
        EXPECT_EQ(Engine().learnFile, target.toStdString());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) EXPECT_EQ(Engine().learnGraf(i, j), before(i, j));
        vrell::FrmLearnCP* w = wizard->LearnCPWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Label1->text(), "Parameter Learning finished successfully!");
        EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());  // not the last event's 40
        EXPECT_TRUE(w->btnOK->isEnabled());
        EXPECT_TRUE(wizard->StatusStr.isEmpty());
        // The second export starts from the starting state (checked inside the call).
    }
    // An extension typed decides the format whatever the filter; with none, the filter's.
    struct Case { QString typed; int filter; QString file; };
    // Typed "hugin" with filter 1 becomes hugin.net; "typed.bif" keeps .bif against filter 1;
    // "netica" with filter 0 becomes netica.dne.
    for (const Case& c : {Case{Path("hugin"), 1, Path("hugin.net")}, Case{Path("typed.bif"), 1, Path("typed.bif")},
                          Case{Path("netica"), 0, Path("netica.dne")}}) {
        fake.files.answers = {c.typed};
        fake.files.saveFilters = {c.filter};
        wizard->finished->cmdexport->click();
        EXPECT_EQ(Engine().learnFile, c.file.toStdString());
    }
    // None of these files exists, so no overwrite question is asked.
    EXPECT_TRUE(fake.prompts.Take().empty());
    // Closing with OK leaves CancelCall untouched.
    wizard->LearnCPWindow()->btnOK->click();
    QApplication::processEvents();
    EXPECT_EQ(wizard->CancelCall, 0);
}

TEST_F(FinishTest, CancelDuringLearningClosesTheWindowAndAnErrorKeepsItOpen) {
    ASSERT_NO_FATAL_FAILURE(RunTo7({{0, 1, 1}}));
    // The Cancel click waits in the queue until the engine's progress event lets it run.
    Engine().duringLearnCP = [this] {
        // Progress after the window closed goes nowhere.
        bool cancel = false;
        // Called by hand after the queued Cancel has closed the window; the wizard answers by
        // setting cancel.
        wizard->MyDataSet_PercentDone(90, cancel);
        EXPECT_TRUE(cancel);
    };
    fake.files.answers = {Path("a.bif")};
    QTimer::singleShot(0, [this] {
        ASSERT_NE(wizard->LearnCPWindow(), nullptr);
        wizard->LearnCPWindow()->btnCancel->click();
    });
    wizard->finished->cmdexport->click();
    QApplication::processEvents();
    // The Cancel click is recorded in CancelCall.
    EXPECT_EQ(wizard->CancelCall, -1);
    // The queued click ran inside the engine's progress event of 40, so that event already
    // returned cancel = true.
    EXPECT_TRUE(Engine().learnCancelled);
    EXPECT_EQ(wizard->LearnCPWindow(), nullptr);
    EXPECT_TRUE(fake.prompts.Take().empty());

    // The hook is cleared so that the failing run is not cancelled as well.
    Engine().duringLearnCP = nullptr;
    // LearnCP then throws runtime error 75, whose text the wizard shows as a warning.
    Engine().learnError = true;
    fake.files.answers = {Path("b.bif")};
    wizard->finished->cmdexport->click();
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Warning("Path/File access error")});
    // After a failure the window stays open without its success state and must be closed by hand.
    ASSERT_NE(wizard->LearnCPWindow(), nullptr);
    EXPECT_FALSE(wizard->LearnCPWindow()->btnOK->isEnabled());
    EXPECT_NE(wizard->LearnCPWindow()->Label1->text(), "Parameter Learning finished successfully!");
    EXPECT_LT(wizard->LearnCPWindow()->ProgressBar1->value(), wizard->LearnCPWindow()->ProgressBar1->maximum());
    wizard->LearnCPWindow()->close();
    QApplication::processEvents();
}

TEST_F(FinishTest, TheSavedReportIsTheBuiltOneInCrLfLinesAndThePrintedOneTheSameOperations) {
    ASSERT_NO_FATAL_FAILURE(RunTo7({{0, 1, 1}, {2, 3, 4}}));
    wizard->PutValue([] {
        vb::Array<int16_t> g(vb::To(4), vb::To(4));
        g(1, 2) = g(2, 1) = 1;
        return g;
    }(), [] {
        vb::Array<int16_t> o(vb::To(4), vb::To(4));
        o(1, 2) = 1;
        return o;
    }());
    // Built from the same report data and the fake shell's clock, so the expected text does not
    // depend on the real time.
    wizard::ReportTextSink expected;
    wizard::BuildVrellReport(wizard->ReportData(), std::time_t(fake.shell.now.toSecsSinceEpoch()), expected);
    const QString target = Path("report.txt");
    fake.files.answers = {target};
    wizard->finished->cmdSave->click();
    ASSERT_EQ(fake.files.requests.size(), 1u);
    EXPECT_EQ(fake.files.requests[0].title, "Save the result with additional information");
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // Saved bytes must equal the sink's text exactly, line endings included.
    EXPECT_EQ(bytes.toStdString(), expected.Text());
    EXPECT_TRUE(bytes.contains("Database:  " + sample.toUtf8() + "\r\n"));
    EXPECT_TRUE(bytes.contains("After Editing:\r\n"));

    wizard->finished->cmdPrint->click();
    // Records the drawing operations; the printed report must be the same sequence.
    wizard::ReportRecorder ops;
    wizard::BuildVrellReport(wizard->ReportData(), std::time_t(fake.shell.now.toSecsSinceEpoch()), ops);
    ASSERT_EQ(fake.printer.reports.size(), 1u);
    EXPECT_EQ(fake.printer.reports[0], ops.ops());

    // A folder that does not exist: the error's text, no file.
    const QString missing = Path("no/such/report.txt");
    fake.files.answers = {missing};
    wizard->finished->cmdSave->click();
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Warning("Path not found: '" + missing + "'")});
    // A missing folder produces the warning and creates no file.
    EXPECT_FALSE(QFile::exists(missing));
    // The printer's error text is shown as a warning.
    fake.printer.reportError = "Printer error";
    wizard->finished->cmdPrint->click();
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Warning("Printer error")});
}

}  // namespace
}  // namespace vrelltest
