/*
 * Drops of local files on the main window's tab pages become a press of that tab's open button,
 * and DropDialogs answers the open dialog the button's handler then shows with the dropped paths.
 * FileDrops filters drag events on each page of "tab_main" and "panelWidget" and on their
 * drop-taking children, finds the button with buttonFor, hands the files to
 * DropDialogs::setDropped, clicks and clears. DropDialogs keeps only the paths the dialog's own
 * filter patterns offer and prints a line for each refused one. The first open dialog consumes the
 * dropped list, so any later dialog in the same handler shows normally; save dialogs and message
 * boxes always pass through to the inner dialogs.
 */
#include "app/file_drops.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>

#include "core/print.h"
#include "core/wildcard.h"

namespace pel::app {

namespace {

// Marked for translation in the "main_wnd_UI" context and translated with tr when printed.
constexpr const char* kNotOffered = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non accepté par cet onglet :");
constexpr const char* kTypesTaken = QT_TRANSLATE_NOOP("main_wnd_UI", "types acceptés :");
constexpr const char* kFolderWanted = QT_TRANSLATE_NOOP("main_wnd_UI", "Un dossier est attendu ici :");
constexpr const char* kOneFile = QT_TRANSLATE_NOOP("main_wnd_UI", "Un seul fichier s'ouvre ici, ignoré :");

// The open button of each tab page (the magnetogram tab has one per list, below).
const struct {
    // Object name of a page of "tab_main"; buttonFor maps a side panel page to one of these
    // through its index.
    const char* page;
    const char* button;
} kOpenButtons[] = {
    {"tab_stack", "stack_img_list_open"}, {"tab_select", "select_open_dir_btn"}, {"tab_mosa", "mosa_img_open"},
    {"tab_anim", "anim_img_list_open_btn"}, {"tab_map", "map_open_btn"}, {"tab_ser", "ser_open_btn"},
    {"tab_proc", "proc_open_btn"}, {"tab_grid", "grid_open_btn"},
};
// Checked before the page table at each level, so a drop on or inside one of these lists presses
// that list's button.
const struct {
    const char* list;
    const char* button;
} kListButtons[] = {
    {"mag_droite_list", "mag_droite_open_btn"}, {"mag_gauche_list", "mag_gauche_open_btn"},
};

// The local files of a drag; empty when it carries anything else.
QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        // One non-local URL drops the whole list, so a mixed drag is left to the widget instead of
        // half taken.
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

}  // namespace

// Each ";;"-separated filter gives the words of its first parenthesized group: "Fichiers png
// (*.png);;Tous (*)" gives "*.png", "*".
QStringList filterPatterns(const QString& filters) {
    QStringList patterns;
    static const QRegularExpression inParens(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString& filter : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = inParens.match(filter);
        // A filter with no parentheses is read as a bare pattern list.
        const QString list = m.hasMatch() ? m.captured(1) : filter;
        patterns << list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    return patterns;
}

QStringList offeredByFilters(const QStringList& paths, const QString& filters, QStringList* refused) {
    const QStringList patterns = filterPatterns(filters);
    std::vector<Wildcard> wildcards;
    // Patterns and names are both lowercased, so "SUN.PNG" matches "*.png".
    for (const QString& p : patterns) wildcards.push_back(Wildcard::starsOnly(p.toLower().toStdString()));
    QStringList offered;
    for (const QString& path : paths) {
        const std::string name = QFileInfo(path).fileName().toLower().toStdString();
        // Empty filters give no pattern and let every path through; a folder is refused even under
        // "*".
        const bool ok = wildcards.empty() ||
                        std::any_of(wildcards.begin(), wildcards.end(), [&](const Wildcard& w) { return w.matches(name); });
        if (ok && !QFileInfo(path).isDir())
            offered << path;
        else if (refused)
            *refused << path;
    }
    return offered;
}

// ---------------------------------------------------------------- dialogs

QStringList DropDialogs::takeOffered(const QString& filters) {
    QStringList refused;
    // The dropped list is emptied before printing, so it answers this one dialog only.
    const QStringList offered = offeredByFilters(dropped_, filters, &refused);
    dropped_.clear();
    for (const QString& path : refused)
        print(tr(kNotOffered), path.toStdString(),
              "(" + tr(kTypesTaken) + " " + filterPatterns(filters).join(QLatin1Char(' ')).toStdString() + ")");
    return offered;
}

QStringList DropDialogs::openFiles(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                                   QString* selectedFilter) {
    // With nothing dropped the real dialog shows; on the drop path `selectedFilter` is left
    // untouched.
    if (!hasDropped()) return inner_.openFiles(parent, title, dir, filters, selectedFilter);
    return takeOffered(filters);
}

QString DropDialogs::openFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                              QString* selectedFilter) {
    if (!hasDropped()) return inner_.openFile(parent, title, dir, filters, selectedFilter);
    const QStringList offered = takeOffered(filters);
    // Only the first offered file is returned; with three PNGs dropped, one is opened and two
    // lines are printed as ignored.
    for (qsizetype i = 1; i < offered.size(); ++i) print(tr(kOneFile), offered[i].toStdString());
    return offered.isEmpty() ? QString() : offered.front();
}

QString DropDialogs::existingDirectory(QWidget* parent, const QString& title, const QString& dir) {
    if (!hasDropped()) return inner_.existingDirectory(parent, title, dir);
    QString folder;
    // std::exchange empties dropped_ before the loop; the first folder wins and every other path,
    // files and later folders, is printed as unwanted; empty when none is a folder.
    for (const QString& path : std::exchange(dropped_, {})) {
        if (folder.isEmpty() && QFileInfo(path).isDir())
            folder = path;
        else
            print(tr(kFolderWanted), path.toStdString());
    }
    return folder;
}

QString DropDialogs::saveFile(QWidget* parent, const QString& title, const QString& dir, const QString& filters,
                              QString* selectedFilter) {
    // A save dialog is never answered by a drop.
    return inner_.saveFile(parent, title, dir, filters, selectedFilter);
}

QMessageBox::StandardButton DropDialogs::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                 const QString& text, QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) {
    return inner_.message(parent, icon, title, text, buttons, defaultButton);
}

// ---------------------------------------------------------------- drops

FileDrops::FileDrops(QMainWindow* window, DropDialogs& dialogs) : QObject(window), window_(window), dialogs_(dialogs) {
    // A name that is missing, or is neither a tab widget nor a stack, is skipped.
    for (const char* name : {"tab_main", "panelWidget"}) {
        QWidget* pages = window->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* tabs = qobject_cast<QTabWidget*>(pages))
            for (int i = 0; i < tabs->count(); ++i) watch(tabs->widget(i));
        else if (auto* stack = qobject_cast<QStackedWidget*>(pages))
            for (int i = 0; i < stack->count(); ++i) watch(stack->widget(i));
    }
}

void FileDrops::watch(QWidget* page) {
    // Drag events go to the innermost widget that takes drops: the page itself, and the views,
    // lists and fields inside it, which would otherwise take a file's address as their own.
    page->setAcceptDrops(true);
    // Children are looked up once, here; drop-taking widgets added to a page later are not
    // filtered.
    page->installEventFilter(this);
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->acceptDrops()) w->installEventFilter(this);
}

QPushButton* FileDrops::buttonFor(QWidget* target) const {
    // Walks from the target up to the window; the first list or page matched at any level decides.
    for (QWidget* w = target; w && w != window_; w = w->parentWidget()) {
        for (const auto& l : kListButtons)
            if (w->objectName() == QLatin1String(l.list)) return window_->findChild<QPushButton*>(l.button);
        // A tab's page and its side panel page sit at the same index.
        QWidget* page = w;
        // A side panel page is read as the tab page at the same index; with no "tab_main" the page
        // is null and the walk goes on upward.
        if (auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
            stack && stack->objectName() == QLatin1String("panelWidget")) {
            auto* tabs = window_->findChild<QTabWidget*>(QStringLiteral("tab_main"));
            page = tabs ? tabs->widget(stack->indexOf(w)) : nullptr;
        }
        if (!page) continue;
        for (const auto& b : kOpenButtons)
            if (page->objectName() == QLatin1String(b.page)) return window_->findChild<QPushButton*>(b.button);
    }
    return nullptr;
}

bool FileDrops::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    // Enter and move must be answered as well as the drop, since Qt sends no drop to a widget that
    // did not accept the drag.
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(e);
    const QStringList files = localFiles(drop->mimeData());
    if (files.isEmpty()) return false;  // text and the like: the widget's own business
    // The widget under the pointer says which button (the magnetogram tab has one per list).
    auto* target = qobject_cast<QWidget*>(watched);
    // The position is relative to the watched widget; childAt finds the deepest child under the
    // pointer, such as a magnetogram list inside the page.
    if (QWidget* under = target ? target->childAt(drop->position().toPoint()) : nullptr) target = under;
    QPushButton* button = buttonFor(target);
    // A tab busy with a job has its open button disabled: no drop either.
    if (!button || !button->isEnabled()) {
        drop->ignore();
        // Returning true after ignore keeps the watched widget from taking the files itself.
        return true;
    }
    // Copy, so the dragged files are never moved.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        // Set before the click so the open dialog the button's handler shows during click() finds
        // them.
        dialogs_.setDropped(files);
        button->click();
        dialogs_.clearDropped();  // a handler that asked nothing leaves no answer behind
    }
    return true;
}

}  // namespace pel::app
