/*
 * Derives file extensions from Qt ";;"-separated filter strings and wraps file and message boxes
 * behind Dialogs: QtDialogs shows the real Qt dialogs, and ScriptedDialogs records each call and
 * replays queued answers. saveFileAs runs on top of either one: it asks saveFile for a name, adds
 * the extension of the chosen filter when the name has none, and refuses a name that
 * check_output_not_input rejects against the inputs, printing why.
 */
#include "app/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/file_names.h"
#include "core/print.h"

namespace pel::app {

QString dialogExtension(const QString& filters, const QString& selectedFilter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)\\b"));
    QStringList order;
    if (!selectedFilter.isEmpty()) order << selectedFilter;
    order << filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (const QString& filter : order) {
        const QRegularExpressionMatch m = pattern.match(filter);
        if (m.hasMatch()) return m.captured(1);
    }
    return {};
}

// The translated tiff filter goes before the first catch-all "(*)" filter, or at the end when
// there is none: "PNG (*.png);;All (*)" becomes "PNG (*.png);;<tiff filter>;;All (*)".
QString withTiffFilter(const QString& filters) {
    const QString tiff = QCoreApplication::translate("main_wnd_UI", "Fichiers tiff (*.tif *.tiff)");
    QStringList parts = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    qsizetype at = parts.size();
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].contains(QStringLiteral("(*)"))) {
            at = i;
            break;
        }
    parts.insert(at, tiff);
    return parts.join(QStringLiteral(";;"));
}

QString withExtension(const QString& path, const QString& extension) {
    if (extension.isEmpty() || path.isEmpty()) return path;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // dot > 0 treats a leading dot as no extension, so "a/.rc" with "png" becomes "a/.rc.png";
    // "a/sun.jpg" stays unchanged.
    if (dot > 0 && dot < name.size() - 1) return path;  // an extension of its own
    // A trailing dot is reused: "sun." becomes "sun.png", not "sun..png".
    return path + (path.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) + extension;
}

// Only the last suffix is removed: "/x/sun.tar.gz" with "_crop" and "png" gives
// "sun.tar_crop.png".
QString proposedName(const QString& source, const QString& suffix, const QString& extension) {
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return base + suffix + (extension.isEmpty() ? QString() : QStringLiteral(".") + extension);
}

QString Dialogs::saveFileAs(QWidget* parent, const QString& title, const QString& dir, const QString& proposedName,
                            const QString& filters, const QStringList& inputs) {
    // With no proposed name, the dialog opens on the folder itself.
    const QString start = proposedName.isEmpty() ? dir : QDir(dir).filePath(proposedName);
    QString chosenFilter;
    const QString name = withExtension(saveFile(parent, title, start, filters, &chosenFilter),
                                       dialogExtension(filters, chosenFilter));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty()) return name;
    std::vector<std::string> sources;
    for (const QString& in : inputs) sources.push_back(in.toStdString());
    try {
        check_output_not_input(name.toStdString(), sources);
    } catch (const std::exception& e) {
        print(e.what());
        // A refused name is reported on the console and then treated as a cancel.
        return QString();
    }
    return name;
}

QStringList QtDialogs::openFiles(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                                 QString* selectedFilter) {
    return QFileDialog::getOpenFileNames(parent, title, dir, filters, selectedFilter);
}

QString QtDialogs::openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                            QString* selectedFilter) {
    return QFileDialog::getOpenFileName(parent, title, dir, filters, selectedFilter);
}

QString QtDialogs::existingDirectory(QWidget* parent, const QString& title, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, title, dir);
}

QString QtDialogs::saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                            QString* selectedFilter) {
    // The dialog adds its extension itself before it asks whether to replace a file: "sun"
    // typed over an existing "sun.png" is confirmed like "sun.png" would be.
    QFileDialog dialog(parent, title, dir, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The default suffix comes from the current filter, so a bare name gets its extension before
    // the dialog's overwrite check.
    dialog.setDefaultSuffix(dialogExtension(filters, selectedFilter ? *selectedFilter : QString()));
    if (selectedFilter && !selectedFilter->isEmpty()) dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted) return {};
    if (selectedFilter) *selectedFilter = dialog.selectedNameFilter();
    // value(0) gives an empty string when nothing was selected.
    return dialog.selectedFiles().value(0);
}

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    // Application-modal, so no window takes input until the box closes.
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList ScriptedDialogs::fileAnswer(const QString& kind, const QString& title, const QString& dir,
                                        const QString& filters, QString* selectedFilter) {
    // Each call is recorded, even when no answer is left; an empty queue answers as a cancel.
    calls.push_back({kind, title, dir, filters, selectedFilter ? *selectedFilter : QString()});
    if (answers.empty()) return {};
    Answer a = answers.front();
    answers.pop_front();
    // A filter in the answer replaces the selected one, so saveFileAs then adds that filter's
    // extension.
    if (selectedFilter && !a.filter.isEmpty()) *selectedFilter = a.filter;
    return a.paths;
}

QStringList ScriptedDialogs::openFiles(QWidget*, const QString& title, const QString& dir, const QString& filters,
                                       QString* selectedFilter) {
    return fileAnswer("openFiles", title, dir, filters, selectedFilter);
}

QString ScriptedDialogs::openFile(QWidget*, const QString& title, const QString& dir, const QString& filters,
                                  QString* selectedFilter) {
    const QStringList p = fileAnswer("openFile", title, dir, filters, selectedFilter);
    return p.isEmpty() ? QString() : p.front();
}

QString ScriptedDialogs::existingDirectory(QWidget*, const QString& title, const QString& dir) {
    const QStringList p = fileAnswer("directory", title, dir, QString(), nullptr);
    return p.isEmpty() ? QString() : p.front();
}

QString ScriptedDialogs::saveFile(QWidget*, const QString& title, const QString& dir, const QString& filters,
                                  QString* selectedFilter) {
    const QStringList p = fileAnswer("saveFile", title, dir, filters, selectedFilter);
    return p.isEmpty() ? QString() : p.front();
}

QMessageBox::StandardButton ScriptedDialogs::message(QWidget*, QMessageBox::Icon icon, const QString& title,
                                                     const QString& text, QMessageBox::StandardButtons,
                                                     QMessageBox::StandardButton defaultButton) {
    Call c{"message", title, QString(), text, QString()};
    c.icon = icon;
    calls.push_back(c);
    // The front answer is used here only when it carries a button; otherwise it is left for a
    // later call, and the box answers with its default button, or Ok when there is none.
    if (!answers.empty() && answers.front().button != QMessageBox::NoButton) {
        const auto b = answers.front().button;
        answers.pop_front();
        return b;
    }
    return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
}

}  // namespace pel::app
