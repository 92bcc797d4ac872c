// Where the file dialogs start (services.h).
#include "wizard_common/services.h"

#include <QDir>
#include <QFileInfo>

#include "wizard_common/model/paths.h"

namespace wizard {

QString FileDialogs::StartFolder(const QString& remembered) const {
    const QString program = QDir::cleanPath(programFolder_);
    const QFileInfo folder(program);
    const bool writable = folder.isDir() && folder.isWritable();
    const QString given = QDir::cleanPath(remembered);
    const std::string start =
        DialogStartFolder(given.toStdString(), program.toStdString(), writable,
                          QDir::cleanPath(databaseInUse_).toStdString(), QDir::homePath().toStdString());
    // A folder the rule keeps is handed on as it was given.
    return start == given.toStdString() ? remembered : QString::fromStdString(start);
}

}  // namespace wizard
