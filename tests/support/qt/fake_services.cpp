// The scripted service fakes of the Qt program tests.
#include "tests/support/qt/fake_services.h"

#include <gtest/gtest.h>

namespace testsupport {

// These fakes record each prompt, file dialog, document open and print job, and answer from deques
// the test fills beforehand. A question or dialog that arrives when its queue is empty adds a test
// failure and gets No, Cancel or an empty name. The destructors add a failure for every box not
// yet collected by Take and every scripted answer left unused. A box prints as Ask, Choose or
// Message with its text and icon number, without its title.
void PrintTo(const Box& box, std::ostream* os) {
    const char* kind = box.buttons == Box::YesNo ? "Ask(\"" : box.buttons == Box::YesNoCancel ? "Choose(\"" : "Message(\"";
    *os << kind << box.text.toStdString() << "\", icon "
        << int(box.icon) << ")";
}

FakePrompts::~FakePrompts() {
    for (const Box& b : shown_) ADD_FAILURE() << "message box nobody checked: " << b.text.toStdString();
    for (bool a : answers) ADD_FAILURE() << "scripted answer never asked for: " << (a ? "Yes" : "No");
    for (wizard::Answer a : choices) ADD_FAILURE() << "scripted choice never asked for: " << int(a);
}

void FakePrompts::Message(QWidget*, const QString& text, const QString& title, wizard::Icon icon) {
    // A plain message consumes no scripted answer; it only waits in shown_ for Take.
    shown_.push_back({text, Box::Ok, icon, title});
}

bool FakePrompts::Ask(QWidget*, const QString& text, const QString& title, wizard::Icon icon) {
    shown_.push_back({text, Box::YesNo, icon, title});
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        // Answering No lets the form go on, so the run can still report other failures.
        return false;
    }
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
}

wizard::Answer FakePrompts::AskYesNoCancel(QWidget*, const QString& text, const QString& title,
                                           wizard::Icon icon) {
    shown_.push_back({text, Box::YesNoCancel, icon, title});
    if (choices.empty()) {
        ADD_FAILURE() << "unexpected Yes/No/Cancel question: " << text.toStdString();
        return wizard::Answer::Cancel;
    }
    const wizard::Answer a = choices.front();
    choices.pop_front();
    return a;
}

std::vector<Box> FakePrompts::Take() {
    std::vector<Box> out;
    // Swapping leaves shown_ empty, so boxes handed out here no longer count as unseen in the
    // destructor.
    out.swap(shown_);
    return out;
}

FakeFileDialogs::~FakeFileDialogs() {
    for (const QString& a : answers) ADD_FAILURE() << "scripted file never asked for: " << a.toStdString();
    for (int f : saveFilters) ADD_FAILURE() << "scripted filter never chosen: " << f;
}

QString FakeFileDialogs::Answer(FileRequest request) {
    // The request is stored before the queue check, so an unscripted dialog still shows up in
    // requests; its title is read back through back() because the argument has been moved.
    requests.push_back(std::move(request));
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << requests.back().title.toStdString();
        return {};
    }
    QString name = answers.front();
    answers.pop_front();
    return name;
}

QString FakeFileDialogs::AskOpenName(QWidget*, const QString& title, const QString& filter,
                                     const QString& startFolder) {
    return Answer({FileRequest::Open, title, filter, startFolder});
}

wizard::SaveChoice FakeFileDialogs::AskSaveName(QWidget*, const QString& title, const QString& filter,
                                               const QString& startFolder) {
    int entry = 0;
    // The filter queue is used apart from the names: a save dialog with no scripted name still
    // takes the next entry, and with none left it gets entry 0.
    if (!saveFilters.empty()) {
        entry = saveFilters.front();
        saveFilters.pop_front();
    }
    return {Answer({FileRequest::Save, title, filter, startFolder}), entry};
}

bool FakeShell::OpenDocument(const QString& target) {
    opened.push_back(target);
    return opens;
}

void FakeShell::OpenDocumentElse(const QString& target, std::function<void()> otherwise) {
    // When opens is false, the fallback runs at once. When the open succeeds and failsAfterStart
    // is set, the fallback is kept for the test to call. Otherwise it is dropped.
    if (!OpenDocument(target)) otherwise();
    else if (failsAfterStart) openerFailures.push_back(std::move(otherwise));
}

bool FakeShell::StartProgram(const QString& name) {
    started.push_back(name);
    return true;
}

bool FakePrinter::Print(QWidget*, const wizard::PrintJob& job) {
    jobs.push_back(job);
    return succeed;
}

wizard::PrintOutcome FakePrinter::PrintReport(QWidget*, const QString&, const std::vector<wizard::ReportOp>& ops) {
    reports.push_back(ops);
    // Success is exactly an empty reportError: with reportError "x", the outcome is {false, "x"}.
    return {reportError.isEmpty(), reportError};
}

}  // namespace testsupport
