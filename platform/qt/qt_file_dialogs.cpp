// SPDX-License-Identifier: MIT
#include "platform/qt/qt_file_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace quarvex::platform {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QStringList QtNameFilters(const std::string& filter) {
    const QStringList parts = ToQString(filter).split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        const qsizetype bracket = description.lastIndexOf(u'(');
        if (bracket > 0 && description.endsWith(u')'))
            description = description.left(bracket).trimmed();
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QStringLiteral("*.*")) pattern = QStringLiteral("*");
        }
        if (description.isEmpty() || patterns.isEmpty()) continue;
        filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}

QString DefaultSaveFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) return documents;
    return QDir::homePath();
}

QtFileDialogs::QtFileDialogs(ExecFunction exec) : m_exec(std::move(exec)) {}

bool QtFileDialogs::GetSaveFileName(const SaveDialogRequest& request, std::string& path) {
    // No owner window: the dialog stands on its own, as the report's save dialog always has.
    QFileDialog dialog(nullptr);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setDefaultSuffix(ToQString(request.defaultExtension));
    const QStringList filters = QtNameFilters(request.filter);
    if (!filters.isEmpty()) dialog.setNameFilters(filters);
    // The folder asked for, while it exists; else the documents folder. Never the working
    // directory, which is wherever the program happened to be started.
    const QString folder = ToQString(request.directory);
    dialog.setDirectory(!folder.isEmpty() && QDir(folder).exists() ? folder : DefaultSaveFolder());
    dialog.selectFile(ToQString(request.fileName));
    const int result = m_exec ? m_exec(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty()) return false;
    path = files.first().toStdString();
    return true;
}

}  // namespace quarvex::platform
