#pragma once
// Files dropped on a tab open as the tab's open button opens them: the drop presses that
// button and answers the open dialog it shows, so that the tab's own checks, messages, list and
// folder apply as they do for files chosen in the dialog. A file the dialog's filters would not
// have offered is refused with a line that names it and the types the tab takes.

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/dialogs.h"

class QMainWindow;
class QPushButton;
class QWidget;

namespace pel::app {

// The paths among `paths` that a file dialog with `filters` ("Fichiers png (*.png);;...")
// offers: their file name matches one of its patterns, in any case, as the dialogs match
// them; the others go to `refused`. A filter without a pattern offers everything.
QStringList offeredByFilters(const QStringList& paths, const QString& filters, QStringList* refused);
// The patterns of a dialog's filters, in order ("*.png", "*_disk.png", ...).
QStringList filterPatterns(const QString& filters);

// The window's dialogs, except that while a drop is handled its files answer the next open
// dialog (files, file or folder) without showing it.
class DropDialogs : public Dialogs {
public:
    explicit DropDialogs(Dialogs& inner) : inner_(inner) {}
    void setDropped(QStringList paths) { dropped_ = std::move(paths); }
    void clearDropped() { dropped_.clear(); }
    bool hasDropped() const { return !dropped_.isEmpty(); }

    QStringList openFiles(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                          QString* selectedFilter) override;
    QString openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                     QString* selectedFilter) override;
    QString existingDirectory(QWidget* parent, const QString& title, const QString& dir) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                     QString* selectedFilter) override;
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;

private:
    QStringList takeOffered(const QString& filters);
    Dialogs& inner_;
    QStringList dropped_;
};

// Takes drops of local files on the tabs' pages and side panel pages of `window`.
class FileDrops : public QObject {
public:
    FileDrops(QMainWindow* window, DropDialogs& dialogs);
    // The open button a drop on `target` presses; null where nothing opens (the magnetogram
    // tab outside its two lists, a tab without files).
    QPushButton* buttonFor(QWidget* target) const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void watch(QWidget* page);
    QMainWindow* window_;
    DropDialogs& dialogs_;
};

}  // namespace pel::app
