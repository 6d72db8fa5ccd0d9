#pragma once
// Every file dialog and message box of the program goes through this interface, owned by the
// main window, so that tests can answer them (ScriptedDialogs).

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QWidget;

namespace pel::app {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Open dialogs return the chosen path(s), empty when cancelled. `selectedFilter`, when
    // given, preselects that filter and receives the filter the user ended on.
    virtual QStringList openFiles(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                                  QString* selectedFilter = nullptr) = 0;
    virtual QString openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                             QString* selectedFilter = nullptr) = 0;
    virtual QString existingDirectory(QWidget* parent, const QString& title, const QString& dir) = 0;
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                             QString* selectedFilter = nullptr) = 0;
    // The save dialog of a file the program writes: it starts in `dir` with `proposedName`
    // filled in (nothing when empty), and the name typed gets the dialog's extension when it
    // has none, so the file is written in the format offered and the open dialogs find it.
    // Empty when cancelled, and when the name chosen is the same file as one of `inputs` (the
    // files the result is made from), which is refused with a printed line.
    QString saveFileAs(QWidget* parent, const QString& title, const QString& dir, const QString& proposedName,
                       const QString& filters, const QStringList& inputs = {});
    // A modal message box; returns the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
};

// The extension of a save dialog: that of the first "*.ext" pattern of the filter chosen, else
// of the first filter that has one ("png" for "Fichiers png (*.png);;Tous les fichiers (*)");
// "" when no filter names one.
QString dialogExtension(const QString& filters, const QString& selectedFilter = QString());

// `filters` with the TIFF filter ("Fichiers tiff (*.tif *.tiff)", through the translation
// catalogue) added before the first filter that offers every file, or at the end: the one TIFF
// filter of the dialogs of the tools that read and write pictures.
QString withTiffFilter(const QString& filters);

// `path` with "." + `extension` added when its file name has no extension ("sun" -> "sun.png",
// "sun.fits" kept). A file name starting with its only dot (".png") has none.
QString withExtension(const QString& path, const QString& extension);

// The name a save dialog proposes for a result made from `source`: its file name without the
// extension, the operation's suffix and the extension ("/d/_sun_disk.png", "_col", "png" ->
// "_sun_disk_col.png").
QString proposedName(const QString& source, const QString& suffix, const QString& extension);

// The platform's dialogs.
class QtDialogs : public Dialogs {
public:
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
};

// Answers given in advance, for tests: each dialog takes the next answer (files, directory,
// save name, or button); with none left a file dialog is cancelled and a message box returns
// its default button (or OK). Every call is recorded.
class ScriptedDialogs : public Dialogs {
public:
    struct Answer {
        QStringList paths;  // chosen files, directory or save name; empty = cancel
        QString filter;     // filter the user "ended on"; empty keeps the preselected one
        QMessageBox::StandardButton button = QMessageBox::NoButton;
    };
    struct Call {
        QString kind;  // "openFiles", "openFile", "directory", "saveFile", "message"
        QString title;
        QString dir;
        QString filters;  // filters of a file dialog, or the text of a message box
        QString selectedFilter;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    void answerFiles(QStringList paths, QString filter = QString()) { answers.push_back({std::move(paths), std::move(filter)}); }
    void answerButton(QMessageBox::StandardButton b) { answers.push_back({{}, {}, b}); }
    void answerCancel() { answers.push_back({}); }

    std::deque<Answer> answers;
    std::vector<Call> calls;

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
    QStringList fileAnswer(const QString& kind, const QString& title, const QString& dir, const QString& filters,
                           QString* selectedFilter);
};

}  // namespace pel::app
