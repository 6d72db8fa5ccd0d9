// The window's menu: the layout of the window back to its first-start form, and the working
// directory opened in the desktop's file manager.
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QMenu>
#include <QBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "app/main_wnd_ui.h"
#include "core/print.h"

namespace pel::app {

namespace {

// The box layout, `layout` or one nested in it, that holds `w`.
QBoxLayout* boxHolding(QLayout* layout, QWidget* w) {
    if (!layout) return nullptr;
    if (layout->indexOf(w) >= 0) return qobject_cast<QBoxLayout*>(layout);
    for (int i = 0; i < layout->count(); ++i)
        if (QBoxLayout* box = boxHolding(layout->itemAt(i)->layout(), w)) return box;
    return nullptr;
}
}  // namespace

void main_wnd_UI::createWindowMenu() {
    // A menu button beside Exit rather than a menu bar: at 1280 x 800 the side panel has no
    // height to spare.
    auto* exit = findChild<QPushButton*>(QStringLiteral("Exit"));
    auto* button = new QToolButton(exit->parentWidget());
    button->setObjectName(QStringLiteral("window_menu_btn"));
    button->setText(translated("Fenêtre"));
    button->setToolTip(translated("Disposition de la fenêtre et dossier de travail"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("window_menu"));
    button->setMenu(menu);
    if (QBoxLayout* row = boxHolding(exit->parentWidget()->layout(), exit))
        row->insertWidget(row->indexOf(exit), button);
    menu->setToolTipsVisible(true);
    QAction* reset = menu->addAction(translated("Réinitialiser la disposition"));
    reset->setObjectName(QStringLiteral("reset_layout_action"));
    reset->setToolTip(translated("Taille de la fenêtre, panneau, console et séparateurs comme au premier démarrage ; "
                          "remplace la disposition enregistrée"));
    guard_.connect(reset, &QAction::triggered, "reset_layout", [this] { reset_layout(); });
    QAction* open = menu->addAction(translated("Ouvrir le dossier de travail"));
    open->setObjectName(QStringLiteral("open_working_dir_action"));
    guard_.connect(open, &QAction::triggered, "open_working_dir", [this] { open_working_dir(); });
    // Whether there is a folder to open is known when the menu opens: the tabs move it.
    connect(menu, &QMenu::aboutToShow, this, [this] { updateWorkingDirAction(); });
    updateWorkingDirAction();
}

void main_wnd_UI::updateWorkingDirAction() {
    auto* open = findChild<QAction*>(QStringLiteral("open_working_dir_action"));
    if (!open) return;
    const QString dir = QString::fromStdString(state_.working_dir);
    const bool exists = !dir.isEmpty() && QFileInfo(dir).isDir();
    open->setEnabled(exists);
    open->setToolTip(exists ? translated("Ouvre %1 dans le gestionnaire de fichiers").arg(dir)
                     : dir.isEmpty() ? translated("Aucun dossier de travail : ouvrez d'abord un fichier")
                                     : translated("Le dossier de travail %1 n'existe pas").arg(dir));
}

void main_wnd_UI::open_working_dir() {
    updateWorkingDirAction();
    const QString dir = QString::fromStdString(state_.working_dir);
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        pel::print(pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Le dossier de travail n'existe pas :")), state_.working_dir);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(dir).absoluteFilePath())))
        pel::print(pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Impossible d'ouvrir le gestionnaire de fichiers pour")),
                   state_.working_dir);
}

void main_wnd_UI::reset_layout() {
    // The window at the form's size, neither maximised nor full screen.
    setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    resize(formSize_);
    // Both docks back in the right column, the panel above the console, shown.
    for (QDockWidget* dock : {main_dock_, dock_console_}) {
        dock->setFloating(false);
        dock->show();
    }
    addDockWidget(Qt::RightDockWidgetArea, main_dock_);
    splitDockWidget(main_dock_, dock_console_, Qt::Vertical);
    // The first-start widths and heights (the console's remembered height goes with them), and
    // the saved layout replaced now, not only at quit. Once more when the window system has
    // given the window its new size, which a desktop does after this returns.
    const auto settle = [this] {
        // Laid out at the new size first, so that the sizes given are not undone by a pending
        // layout and the state saved is the one shown.
        layout()->activate();
        resizeDocks({main_dock_}, {kDockWidth}, Qt::Horizontal);
        resizeDocks({main_dock_, dock_console_}, {kPanelHeight, kConsoleHeight}, Qt::Vertical);
        layout()->activate();
        consoleHeight_ = kConsoleHeight;
        QSettings settings(kSettingsOrganisation, kSettingsApplication);
        settings.setValue("MainWindow/geometry", saveGeometry());
        settings.setValue("MainWindow/windowState", saveState());
        settings.sync();
    };
    settle();
    QTimer::singleShot(0, this, settle);
}

}  // namespace pel::app
