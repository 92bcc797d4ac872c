// vrell's page controller: the flow of the page table with its buttons and captions, the skip
// question, Close, the release of the engine going back, the checks of pages 4 and 6, Help and
// the settings.
#include <sys/stat.h>

#include <QDir>
#include <fstream>

#include "tests/vrell/vrell_fixture.h"
#include "wizard_common/model/step_caption.h"

namespace vrelltest {
namespace {

// Fixture checking each page's caption and navigation buttons and clicking buttons by the
// fixture's index constants.
class NavigationTest : public VrellTest {
protected:
    void ExpectFrame(int page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(wizard->CurStep, page);
        // The expected caption comes from the shared step-caption table for the vrell frame.
        EXPECT_EQ(wizard->windowTitle().toStdString(), wizard::StepCaption(wizard::VrellFrame(), page));
        // Back is disabled only on page 0, Next only on page 7, and Finish is enabled from page 6
        // on.
        EXPECT_EQ(wizard->NavButton(kBack)->isEnabled(), page != 0);
        EXPECT_EQ(wizard->NavButton(kNext)->isEnabled(), page != 7);
        EXPECT_EQ(wizard->NavButton(kFinish)->isEnabled(), page >= 6);
        EXPECT_TRUE(wizard->Page(page)->isEnabled());
    }
    void Click(int button) { wizard->NavButton(button)->click(); }
};

TEST_F(NavigationTest, PagesButtonsAndCaptionsForwardAndBack) {
    MakeWizard();
    ExpectFrame(0);
    Click(kNext);
    ExpectFrame(1);
    // The ODBC format leads to page 3, any other format to page 2 again; Back from 3 is page 1.
    wizard->format->lstdbfmt->setCurrentRow(16);
    // Choosing a format sets SrcStep at once; it is the page that Next on page 1 leads to.
    EXPECT_EQ(wizard->SrcStep, 3);
    Click(kNext);
    ExpectFrame(3);
    Click(kBack);
    ExpectFrame(1);
    wizard->format->lstdbfmt->setCurrentRow(0);
    EXPECT_EQ(wizard->SrcStep, 2);
    Click(kNext);
    ExpectFrame(2);
    EXPECT_EQ(wizard->windowTitle(), "Belief Network Tormid - Step 2a of 5");
    // Next from page 2 with a file goes to page 4, passing over page 3.
    wizard->file->txtdbname->setText(sample);
    Click(kNext);
    ExpectFrame(4);
    // An Access-format file chooses no table by itself.
    EXPECT_EQ(wizard->table->cboTbName->currentIndex(), -1);
    // Without an explicit choice, page 4 would have no table.
    wizard->table->cboTbName->setCurrentIndex(0);
    Click(kNext);
    ExpectFrame(5);
    Click(kNext);
    ExpectFrame(6);
    // On page 6 Next becomes "Skip >>", which asks the skip question.
    EXPECT_EQ(wizard->NavButton(kNext)->text(), "Skip >>");
    Click(kFinish);
    ExpectFrame(7);
    EXPECT_EQ(wizard->windowTitle(), "Belief Network Tormid - Finished!");
    EXPECT_EQ(wizard->NavButton(kFinish)->text(), "&Close");
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0]->constructs, 1);
    // The wizard holds the engine while page 7 is shown.
    EXPECT_TRUE(wizard->MyDataSet);

    // Back from 7 lets the engine go and restores "&Finish"; back from 6 restores "&Next >".
    Click(kBack);
    ExpectFrame(6);
    EXPECT_FALSE(wizard->MyDataSet);
    // A use count of 1 means only the test's vector still holds the engine.
    EXPECT_EQ(engines[0].use_count(), 1);
    EXPECT_EQ(wizard->NavButton(kFinish)->text(), "&Finish");
    Click(kBack);
    ExpectFrame(5);
    EXPECT_EQ(wizard->NavButton(kNext)->text(), "&Next >");
    // Coming back keeps the threshold; a forward entry sets "1.0" again.
    wizard->knowledge->CmbEps->setCurrentIndex(3);
    Click(kNext);
    Click(kBack);
    EXPECT_EQ(wizard->knowledge->CmbEps->currentText(), "5.0");
    Click(kBack);
    Click(kNext);
    // Entering page 5 from page 4 resets the threshold to "1.0".
    EXPECT_EQ(wizard->knowledge->CmbEps->currentText(), "1.0");
    Click(kBack);
    Click(kBack);
    ExpectFrame(2);
    wizard->SrcStep = 3;
    // Back from page 4 goes to SrcStep, here 3.
    wizard->ShowStep(4, 1);
    Click(kBack);
    ExpectFrame(3);
    // None of this navigation asks anything.
    EXPECT_TRUE(fake.prompts.Take().empty());
}

TEST_F(NavigationTest, SkipQuestionNoStaysYesBuildsTheNetworkWithoutConstruction) {
    OpenTable(sample);
    ToLogPage();
    // No to the skip question stays on page 6 without creating an engine.
    fake.prompts.answers = {false};
    Click(kNext);
    EXPECT_EQ(wizard->CurStep, 6);
    EXPECT_FALSE(wizard->SkipStru);
    EXPECT_TRUE(engines.empty());
    fake.prompts.answers = {true};
    // Yes creates and initialises an engine but never calls Construct.
    Click(kNext);
    EXPECT_EQ(wizard->CurStep, 7);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0]->inits, 1);
    EXPECT_EQ(engines[0]->constructs, 0);
    EXPECT_EQ(fake.prompts.Take(), (std::vector<Box>{Question(kSkip), Question(kSkip)}));

    // Close ends the program without a question; the settings are written.
    Click(kFinish);
    // On page 7 Finish is Close, which unloads the wizard directly.
    EXPECT_TRUE(wizard->Unloaded());
    EXPECT_TRUE(fake.prompts.Take().empty());
}

TEST_F(NavigationTest, CancelAsksBeforeExitAndPage4NeedsTwoFields) {
    OpenTable(sample);
    // No to the exit question keeps the wizard.
    fake.prompts.answers = {false};
    Click(kCancel);
    EXPECT_FALSE(wizard->Unloaded());
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("Exit Tormid?")});

    wizard->table->Lstfields->clearSelection();
    // Only one field is selected, which page 4 refuses.
    wizard->table->Lstfields->item(2)->setSelected(true);
    Click(kNext);
    EXPECT_EQ(wizard->CurStep, 4);
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Info("Too few selected fields.")});
    wizard->table->Lstfields->item(0)->setSelected(true);
    Click(kNext);
    EXPECT_EQ(wizard->CurStep, 5);
    EXPECT_EQ(wizard->NumFlds, 2);
    // Fields come in list order: row 0 is "A" and row 2 is "D".
    EXPECT_EQ(wizard->Knowledge.fieldNames(), (std::vector<std::string>{"A", "D"}));

    fake.prompts.answers = {true};
    Click(kCancel);
    EXPECT_TRUE(wizard->Unloaded());
    EXPECT_EQ(fake.prompts.Take(), std::vector<Box>{Question("Exit Tormid?")});
}

TEST_F(NavigationTest, HelpAndTheHiddenLinkOpenTheHelpPage) {
    MakeWizard();
    Click(kHelp);
    // Help opens index.html under vrellhlp in the program folder.
    const QString help = QDir(dir.path()).filePath("vrellhlp/index.html");
    EXPECT_EQ(fake.shell.opened, std::vector<QString>{help});
    // These four double clicks together open the help page one more time.
    for (int i = 0; i < 3; ++i) wizard->imgStep_DblClick(7);
    wizard->imgStep_DblClick(6);
    EXPECT_EQ(fake.shell.opened, (std::vector<QString>{help, help}));
}

TEST_F(NavigationTest, SettingsDefaultToTheProgramFolderAndComeBack) {
    MakeWizard();
    // Every folder defaults to the program folder, here the test's folder.
    for (const QString* folder : {&wizard->DBPath, &wizard->LogPath, &wizard->ReportPath, &wizard->IMEXPath})
        EXPECT_EQ(*folder, dir.path());
    wizard->DBPath = "/data/db";
    wizard->LogPath = "/data/logs";
    wizard->ReportPath = "/data/reports";
    wizard->IMEXPath = "/data/nets";
    fake.prompts.answers = {true};
    // Exiting with Yes writes the settings; the question is then discarded.
    Click(kCancel);
    ASSERT_TRUE(wizard->Unloaded());
    fake.prompts.Take();

    // Read from the same INI store, user scope, that the fixture clears; the Startup group holds
    // the four folders.
    QSettings raw(QSettings::IniFormat, QSettings::UserScope, "BN Tormid", "BN Tormid");
    raw.beginGroup("Startup");
    EXPECT_EQ(raw.childKeys().size(), 4);
    // A new wizard reads the folders back from that store.
    MakeWizard();
    EXPECT_EQ(wizard->DBPath, "/data/db");
    EXPECT_EQ(wizard->LogPath, "/data/logs");
    EXPECT_EQ(wizard->ReportPath, "/data/reports");
    EXPECT_EQ(wizard->IMEXPath, "/data/nets");
}

// Installed where the user cannot write, the program's folder is no place for a dialog to start:
// the dialogs whose folder is still the program's start in the open database's folder, or at
// home before one is open; a folder the user chose stays theirs.
TEST_F(NavigationTest, AProgramFolderThatCannotBeWrittenSendsTheDialogsToTheDatabaseOrHome) {
    const QString installed = Path("installed");  // not there: nothing can be written into it
    MakeWizard(installed);
    // The setting itself keeps the program folder.
    EXPECT_EQ(wizard->DBPath, installed);
    Click(kNext);
    Click(kNext);
    ASSERT_EQ(wizard->CurStep, 2);
    fake.files.answers = {""};
    wizard->file->cmd2a->click();
    // With no database open, the dialog starts at home.
    EXPECT_EQ(fake.files.requests.back().startFolder, QDir::homePath());
    Click(kBack);
    Click(kBack);
    OpenTable(sample);
    ToLogPage();
    fake.files.answers = {"", ""};
    wizard->logs->cmdlog1->click();
    // The log setting is not rewritten; only the dialog's start changes.
    EXPECT_EQ(wizard->LogPath, installed);
    // With a database open, the dialog starts in its folder.
    EXPECT_EQ(fake.files.requests.back().startFolder, dir.path());
    wizard->LogPath = "/data/logs";
    wizard->logs->cmdlog2->click();
    // A folder the user set is used as is.
    EXPECT_EQ(fake.files.requests.back().startFolder, "/data/logs");
}

TEST_F(NavigationTest, LogFileChecksOfPage6) {
    const QString empty = Path("empty.log"), fine = Path("fine.log"), readOnly = Path("readonly.log");
    std::ofstream(empty.toStdString());
    std::ofstream(fine.toStdString()) << "log";
    std::ofstream(readOnly.toStdString()) << "log";
    ::chmod(readOnly.toLocal8Bit().constData(), 0444);
    const QString missing = Path("missing.log"), badFolder = Path("nowhere/out.log");
    // One check of page 6: the log texts, the scripted answers, the boxes expected in order, and
    // whether the run goes ahead.
    struct Case {
        const char* name;
        QString input, output;
        std::deque<bool> answers;
        std::vector<Box> boxes;
        bool runs;
    };
    const Case cases[] = {
        {"input missing", missing, "", {}, {Warning("The input log file '" + missing + "' does not exist.")}, false},
        {"input empty", empty, "", {}, {Warning("The input log file '" + empty + "' is empty.")}, false},
        {"output read-only", "", readOnly, {},
         {Warning("The output log file '" + readOnly + "' is not a normal read-write file.")}, false},
        {"output exists, No", "", fine, {false}, {Question("The output log file'" + fine + "' exists, overwrite?")},
         false},
        {"output in a missing folder", "", badFolder, {}, {Warning("The path '" + badFolder + "' is not valid.")},
         false},
        {"input and output the same, No", fine, fine, {false},
         {Question("The output log file'" + fine + "' exists, overwrite?")}, false},
        {"output exists, Yes", "", fine, {true}, {Question("The output log file'" + fine + "' exists, overwrite?")},
         true},
        {"new output", "", Path("new.log"), {}, {}, true},
    };
    OpenTable(sample);
    ToLogPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that the count shows whether this case created an engine.
        engines.clear();
        wizard->logs->txtinputlog->setText(c.input);
        wizard->logs->txtoutputlog->setText(c.output);
        fake.prompts.answers = c.answers;
        // Reset each round, before Finish, so that only this case's checks can change it.
        wizard->LogPath = "unchanged";
        Click(kFinish);
        EXPECT_EQ(fake.prompts.Take(), c.boxes);
        EXPECT_EQ(wizard->CurStep, c.runs ? 7 : 6);
        EXPECT_EQ(engines.size(), c.runs ? 1u : 0u);
        if (c.runs) {
            EXPECT_EQ(engines[0]->outputLog, c.output.toStdString());
            // Back to page 6 for the next case; this also releases the engine.
            Click(kBack);
        }
    }
    // A fine input log and an accepted output log leave their folder as the log folder.
    wizard->logs->txtinputlog->setText(fine);
    wizard->logs->txtoutputlog->setText("");
    Click(kFinish);
    // The log folder becomes the folder of the accepted files, the test's folder.
    EXPECT_EQ(wizard->LogPath, dir.path());
    EXPECT_EQ(engines.back()->inputLog, fine.toStdString());
}

}  // namespace
}  // namespace vrelltest
