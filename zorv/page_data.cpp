// zorv's data sources: opening the training and test databases, the table and field choices of
// page 1, the test table of page 9 and the ODBC page.
#include <QSignalBlocker>
#include <optional>

#include "platform/db/sql_names.h"
#include "wizard_common/model/data_source.h"
#include "wizard_common/model/db_formats.h"
#include "wizard_common/model/step_caption.h"
#include "wizard_common/wait_cursor.h"
#include "zorv/frm_wizard.h"

namespace zorv {

namespace {

// This is the caption of every prompt raised on these pages.
QString ProgramTitle() { return QString::fromStdString(wizard::ZorvFrame().title); }

// The blocker silences the box's signals only for this call. Handlers that must react are called
// explicitly afterwards, as OpenLocalDbL does with CboTbName_Click.
void SetIndex(QComboBox* box, int index) {
    const QSignalBlocker block(box);
    box->setCurrentIndex(index);
}

}  // namespace

// activated and itemClicked fire only on user action, so the programmatic index changes below
// never re-enter these handlers.
void FrmWizard::ConnectDataPages() {
    connect(fields->CboTbName, &QComboBox::activated, this, [this] { CboTbName_Click(); });
    connect(fields->CboCls, &QComboBox::activated, this, [this] { CboCls_Click(); });
    connect(fields->cboFrq, &QComboBox::activated, this, [this] { cboFrq_Click(); });
    connect(fields->Lstfields, &QListWidget::itemClicked, this, [this] { Lstfields_Click(); });
    connect(testTable->CboTBNameT, &QComboBox::activated, this, [this] { CboTBNameT_Click(); });
    connect(testTable->CboClsT, &QComboBox::activated, this, [this] { CboClsT_Click(); });
}

// This bundles what OpenWithRecovery needs to open, ask for a password and report failures under
// this window.
wizard::OpenContext FrmWizard::OpenContextHere() {
    return {*Engine, services_.prompts, this, ProgramTitle(), AskPassword};
}

// ---- opening --------------------------------------------------------------------------------

bool FrmWizard::OpenLocalDbL() {
    // The old training database is dropped before the attempt, so a failed open leaves none in
    // place rather than a stale one.
    PreselectTable.clear();
    TrainDb.reset();
    wizard::OpenRequest request;
    request.name = cover->DBName->text().toStdString();
    // This runs only on a successful open. It empties the field list, frequency box, class box and
    // preview before listing the new tables, so nothing from the previous database stays on page
    // 1.
    request.opened = [this](const std::shared_ptr<db::Database>& database) {
        TrainDb = database;
        FieldPage& p = *fields;
        p.Lstfields->clear();
        wizard::FillNames(p.cboFrq, {}, false);
        wizard::FillNames(p.CboCls, {}, false);
        wizard::SetPreviewHeader(p.Grid1, {});
        wizard::FillNames(p.CboTbName, wizard::ListedTables(*database, true), true);
    };
    // This is the same database the callback stored, or null on failure.
    TrainDb = wizard::OpenWithRecovery(OpenContextHere(), request);
    if (!TrainDb) return false;
    UsingDatabase(cover->DBName->text());
    // "None": no table is previewed until the user picks one.
    SetIndex(fields->CboTbName, 0);
    // With item 0 this returns at once, leaving page 1 empty until a table is picked.
    CboTbName_Click();
    return true;
}

bool FrmWizard::OpenLocalDB() {
    const QString text = testFile->DbNameT->text();
    // An empty name is refused before any open is attempted.
    if (text.isEmpty()) {
        wizard::RefuseEmptyName(services_.prompts, this, ProgramTitle());
        return false;
    }
    std::string name = text.toStdString();
    // The connect string is looked up by DbFormat, which indexes the formats table.
    const std::string connect = wizard::DatabaseFormats()[size_t(DbFormat)].connect;
    // One table per file: the folder is the database and the file's table is chosen.
    if (wizard::IsOneTablePerFile(DbFormat))
        name = wizard::StripFileName(name, PreselectTable);
    else
        PreselectTable.clear();

    // The callback captures this local by reference, so it must run before OpenLocalDB returns.
    int select = 0;
    wizard::OpenRequest request;
    request.name = name;
    request.connect = connect;
    // The previous test database is closed before each attempt, including retries.
    request.beforeAttempt = [this] { CloseTestDatabase(); };
    request.opened = [this, &select](const std::shared_ptr<db::Database>& database) {
        session_.TestDb = database;
        const std::vector<std::string> names = wizard::ListedTables(*database, DbFormat == 0);
        // Adding 1 skips the leading item. A table that is not found (-1) gives 0, so no table is
        // chosen; a match at position 2 gives index 3.
        select = std::max(0, wizard::PreselectIndex(names, PreselectTable) + 1);
        FillTestTables(names, select);
    };
    session_.TestDb = wizard::OpenWithRecovery(OpenContextHere(), request);
    // LastOdbcConnect is cleared so that openODBC cannot mistake the old string for a database
    // still open.
    if (!session_.TestDb) {
        LastOdbcConnect.clear();
        return false;
    }
    UsingDatabase(text);
    // With select 0 this returns at once; otherwise it lists the preselected table's fields as
    // class candidates.
    CboTBNameT_Click();
    return true;
}

void FrmWizard::FillTestTables(const std::vector<std::string>& names, int select) {
    // The class box is emptied first, so no class of a previous table stays beside the new list.
    wizard::FillNames(testTable->CboClsT, {}, false);
    wizard::FillNames(testTable->CboTBNameT, names, true);
    SetIndex(testTable->CboTBNameT, select);
}

// ---- ODBC -----------------------------------------------------------------------------------

void FrmWizard::EnterOdbcPage() {
    // The values are rebuilt on every entry, so the sources and drivers are listed afresh.
    odbc->values->Clear();
    GetDSNsAndDrivers();
}

void FrmWizard::GetDSNsAndDrivers() { wizard::GetDSNsAndDrivers(*odbc->values, OdbcSources()); }

bool FrmWizard::openODBC() {
    const std::optional<std::string> connect =
        wizard::OdbcConnectOf(*odbc->values, services_.prompts, this, ProgramTitle());
    // Without a connect string the page stays as it is.
    if (!connect) return false;
    const QString built = QString::fromStdString(*connect);
    // The source open under this very string is still the test database.
    if (built == LastOdbcConnect && session_.TestDb) return true;
    try {
        // The wait cursor ends with the try block, so the error message below shows under the
        // normal cursor.
        std::optional<wizard::WaitCursor> wait(std::in_place);
        // The new source is opened before the old one is closed, so a failure leaves the current
        // test database untouched.
        std::shared_ptr<db::Database> database = Engine->OpenDatabase("", false, true, *connect);
        wizard::CloseQuietly(session_.TestDb);
        session_.TestDb = database;
        LastOdbcConnect = built;
        // LastOdbcConnect keeps the string as built for the comparison above, while OdbcConnect
        // keeps what the database reports.
        OdbcConnect = QString::fromStdString(database->Connect());
        // Index 0 leaves no test table chosen; CboTBNameT_Click is not called here.
        FillTestTables(database->TableDefNames(), 0);
        return true;
    } catch (const std::exception& e) {
        const auto* numbered = dynamic_cast<const vb::NumberedError*>(&e);
        services_.prompts.Message(this, QString::fromStdString(numbered ? numbered->description() : e.what()),
                                  ProgramTitle(), wizard::Icon::None);
        return false;
    }
}

// ---- page 1 ---------------------------------------------------------------------------------

void FrmWizard::ListError(const std::exception& e) {
    const auto* numbered = dynamic_cast<const vb::NumberedError*>(&e);
    // A missing-parameter error is shown as a parameter query; any other numbered error shows its
    // description, and anything else shows what().
    const QString text = numbered && numbered->number() == db::errnum::kTooFewParameters
                             ? QString("This is a parameter query.")
                             : QString::fromStdString(numbered ? numbered->description() : e.what());
    services_.prompts.Message(this, text, ProgramTitle(), wizard::Icon::None);
}

void FrmWizard::CboTbName_Click() {
    FieldPage& p = *fields;
    // Item 0 is "None"; a table of that name further down is a table like any other.
    if (p.CboTbName->currentIndex() <= 0 || !TrainDb) return;
    const std::string table = p.CboTbName->currentText().toStdString();
    try {
        // The cursor is held in an optional so it can be reset before any message box, and it ends
        // with the try block on failure.
        std::optional<wizard::WaitCursor> wait(std::in_place);
        p.Lstfields->clear();
        wizard::FillNames(p.cboFrq, {}, false);
        wizard::FillNames(p.CboCls, {}, false);
        // PreviewRs is closed on both successful paths once the preview is filled.
        PreviewRs = TrainDb->OpenRecordset(table);
        const std::vector<std::string> names = wizard::FieldNamesOf(*PreviewRs);
        bool holdOut = false;
        std::vector<std::string> listed;
        // The hold-out column is hidden from every list but is still required. The full `names` is
        // kept for FillPreviewRows to match columns against `listed`.
        for (const std::string& n : names) {
            // In any case: a server that folds unquoted names keeps it as zorv_holdout.
            if (db::IsHoldOutColumn(n))
                holdOut = true;
            else
                listed.push_back(n);
        }
        if (!holdOut) {
            wait.reset();
            wizard::CloseQuietly(PreviewRs);
            wizard::ClearSourceView(p.Grid1, p.Lstfields, {p.cboFrq, p.CboCls});
            services_.prompts.Message(this, "This data set has not been pre-processed, please run Sorvane (trune) first.",
                                      ProgramTitle(), wizard::Icon::Warning);
            // Index -1 leaves no table chosen, not even "None".
            SetIndex(p.CboTbName, -1);
            return;
        }
        // Only the frequency box gets the leading no-field item; the class box starts with nothing
        // chosen.
        wizard::FillNames(p.cboFrq, listed, true);
        wizard::FillNames(p.CboCls, listed, false);
        SetIndex(p.CboCls, -1);
        wizard::SetPreviewHeader(p.Grid1, listed);
        wizard::FillFieldList(p.Lstfields, listed);
        wizard::FillPreviewRows(p.Grid1, *PreviewRs, names, listed);
        SetIndex(p.cboFrq, 0);
        // The first row is run through the same selection checks as a click.
        if (wizard::MakeFirstRowCurrent(p.Lstfields)) Lstfields_Click();
        wait.reset();
        wizard::CloseQuietly(PreviewRs);
    } catch (const std::exception& e) {
        // Nothing of the table shown before stays as if it were this one's.
        wizard::ClearSourceView(p.Grid1, p.Lstfields, {p.cboFrq, p.CboCls});
        ListError(e);
    }
}

void FrmWizard::CboCls_Click() {
    FieldPage& p = *fields;
    const int index = p.CboCls->currentIndex();
    const QString cls = p.CboCls->currentText();
    // A class equal to the frequency field is undone and left unchosen.
    if (index != -1 && p.cboFrq->currentIndex() > 0 && p.cboFrq->currentText() == cls) {
        services_.prompts.Message(this, "The class label cannot be the same field as the 'frequency field'.",
                                  ProgramTitle(), wizard::Icon::None);
        SetIndex(p.CboCls, -1);
        return;
    }
    if (index == -1) return;
    // The list's signals are held while items are moved.
    const QSignalBlocker block(p.Lstfields);
    // The class is put at the top, and any other copy is removed from the end down, so unvisited
    // indices do not shift. For example, [A,B,C] with class C becomes [C,A,B,C], and index 3 is
    // removed to give [C,A,B].
    if (p.Lstfields->count() == 0 || p.Lstfields->item(0)->text() != cls) {
        p.Lstfields->insertItem(0, cls);
        for (int i = p.Lstfields->count() - 1; i > 0; --i)
            if (p.Lstfields->item(i)->text() == cls) delete p.Lstfields->takeItem(i);
    }
    p.Lstfields->item(0)->setSelected(true);
}

void FrmWizard::cboFrq_Click() {
    FieldPage& p = *fields;
    // Index 0 means no frequency field, so there is nothing to check.
    if (p.cboFrq->currentIndex() <= 0) return;
    const QString frq = p.cboFrq->currentText();
    if (p.CboCls->currentIndex() != -1 && frq == p.CboCls->currentText()) {
        services_.prompts.Message(this, "The 'frequency field' cannot be the same field as the class label.",
                                  ProgramTitle(), wizard::Icon::None);
        // Resetting to 0 means no frequency field rather than an unchosen one.
        SetIndex(p.cboFrq, 0);
        return;
    }
    const QSignalBlocker block(p.Lstfields);
    // Only the first item with that name is deselected; CboCls_Click keeps names unique in the
    // list.
    for (int i = 0; i < p.Lstfields->count(); ++i) {
        if (p.Lstfields->item(i)->text() == frq) {
            p.Lstfields->item(i)->setSelected(false);
            break;
        }
    }
}

void FrmWizard::Lstfields_Click() {
    FieldPage& p = *fields;
    QListWidgetItem* item = p.Lstfields->currentItem();
    if (!item) return;
    const QSignalBlocker block(p.Lstfields);
    // The frequency field is never kept selected, and the class field never deselected. Either
    // click is reversed with a message.
    if (p.cboFrq->currentIndex() > 0 && item->text() == p.cboFrq->currentText() && item->isSelected()) {
        services_.prompts.Message(this,
                                  "This field cannot be selected since it is the 'Frequency Field' of the "
                                  "condensed data set.",
                                  ProgramTitle(), wizard::Icon::None);
        item->setSelected(false);
    } else if (p.CboCls->currentIndex() != -1 && item->text() == p.CboCls->currentText() && !item->isSelected()) {
        services_.prompts.Message(this, "This field must be selected since it is the class label.", ProgramTitle(),
                                  wizard::Icon::None);
        item->setSelected(true);
    }
}

bool FrmWizard::CheckFieldSelection() {
    const FieldPage& p = *fields;
    int selected = 0;
    for (int i = 0; i < p.Lstfields->count(); ++i)
        if (p.Lstfields->item(i)->isSelected()) ++selected;
    // The count is stored even when the selection is refused below.
    session_.FieldCount = int16_t(selected);
    // At least 3 selected fields are required, the class field among them.
    if (selected < 3) {
        services_.prompts.Message(this, "Too few selected fields.", ProgramTitle(), wizard::Icon::Information);
        return false;
    }
    if (p.CboCls->currentIndex() == -1) {
        services_.prompts.Message(this, "Please select a field that contains the class information.", ProgramTitle(),
                                  wizard::Icon::None);
        return false;
    }
    return true;
}

// ---- page 9 ---------------------------------------------------------------------------------

void FrmWizard::EnterTestTablePage() {
    TestTablePage& p = *testTable;
    // On entering the page, no classification progress shows. Results must go to a file until a
    // class field is chosen.
    p.LblCls->hide();
    p.LblCls2->hide();
    p.ProgressBar3->hide();
    p.OptSaveRst->setChecked(true);
    p.OptNoSave->setEnabled(false);
}

void FrmWizard::CboTBNameT_Click() {
    TestTablePage& p = *testTable;
    // Item 0 is "None"; without a test database there is nothing to list.
    if (p.CboTBNameT->currentIndex() <= 0 || !session_.TestDb) return;
    const std::string table = p.CboTBNameT->currentText().toStdString();
    try {
        std::optional<wizard::WaitCursor> wait(std::in_place);
        wizard::FillNames(p.CboClsT, {}, false);
        PreviewRs = session_.TestDb->OpenRecordset(table);
        // The leading item 0 stands for no class field; selecting it runs CboClsT_Click, which
        // forces saving to a file.
        wizard::FillNames(p.CboClsT, wizard::FieldNamesOf(*PreviewRs), true);
        SetIndex(p.CboClsT, 0);
        CboClsT_Click();
        wait.reset();
        wizard::CloseQuietly(PreviewRs);
    } catch (const std::exception& e) {
        ListError(e);
    }
}

void FrmWizard::CboClsT_Click() {
    TestTablePage& p = *testTable;
    if (p.CboClsT->currentIndex() == 0) {
        // Without a true class the results can only be kept in a file.
        p.OptSaveRst->setChecked(true);
        p.OptNoSave->setEnabled(false);
    } else {
        // With a true class field chosen, the results no longer have to be kept in a file.
        p.OptNoSave->setEnabled(true);
    }
}

}  // namespace zorv
