#include "app/dialogs.h"

#include <QFileDialog>

namespace pel::app {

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
    return QFileDialog::getSaveFileName(parent, title, dir, filters, selectedFilter);
}

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QStringList ScriptedDialogs::fileAnswer(const QString& kind, const QString& title, const QString& dir,
                                        const QString& filters, QString* selectedFilter) {
    calls.push_back({kind, title, dir, filters, selectedFilter ? *selectedFilter : QString()});
    if (answers.empty()) return {};
    Answer a = answers.front();
    answers.pop_front();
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
    if (!answers.empty() && answers.front().button != QMessageBox::NoButton) {
        const auto b = answers.front().button;
        answers.pop_front();
        return b;
    }
    return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
}

}  // namespace pel::app
