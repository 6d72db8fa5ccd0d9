#include "app/main_wnd_ui.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QDockWidget>
#include <QFile>
#include <QFontDatabase>
#include <QFuture>
#include <QIcon>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTranslator>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include "app/console.h"
#include "app/job.h"
#include "app/paths.h"
#include "app/pointer_readout.h"
#include "app/version_check.h"
#include "core/pixel_limit.h"
#include "core/print.h"
#include "pelorin_version.h"
#include "widgets/form_loader.h"
#include "widgets/image_view.h"
#include "widgets/plot_widget.h"

namespace pel::app {

QString storedLanguage() {
    const QSettings settings(kSettingsOrganisation, kSettingsApplication);
    if (settings.status() != QSettings::NoError) return QStringLiteral("Fr");
    return settings.value("App/lang", QStringLiteral("Fr")).toString();
}

void installCatalogue(const QString& lang) {
    if (!QCoreApplication::instance()) return;
    auto* translator = new QTranslator(QCoreApplication::instance());
    // The program's texts are French: English needs its catalogue; French needs Qt's own, so
    // that the standard buttons and file dialogs speak as the rest of the window.
    const bool loaded = lang == QLatin1String("En")
                            ? translator->load(resource_path(QStringLiteral("pelorin_EN.qm")))
                            : translator->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (loaded) QCoreApplication::installTranslator(translator);
    else delete translator;
}

main_wnd_UI::main_wnd_UI(Options options)
    : version_(QStringLiteral(PELORIN_VERSION)), iniPath_(iniFilePath(options.dataDir)), versionUrl_(std::move(options.versionUrl)),
      versionTimeoutMs_(options.versionTimeoutMs),
      dialogs_(options.dialogs ? std::move(options.dialogs) : std::make_unique<QtDialogs>()), guard_(this) {
    // Reading the font configuration (every family on the system) takes a good part of the
    // start; it is read on the second core while the form is parsed, so that it is ready, or
    // nearly, when the form's first text is measured.
    QFuture<void> fonts = QtConcurrent::run([] { QFontDatabase::families(); });
    // The form first: everything else finds its widgets in it.
    loadForm(options.formPath);
    dropDialogs_ = std::make_unique<DropDialogs>(*dialogs_);
    context_ = std::make_unique<TabContext>(this, state_, *dropDialogs_, guard_);
    context_->setResourceDir(options.toolResourceDir);
    context_->setIni(&my_dictini);
    // Geometry, dock layout, language and last tab of the previous run.
    read_settings();
    // Icon (none when the file is missing).
    setWindowIcon(QIcon(resource_path(QStringLiteral("pelorin_icon.png"))));
    // Quitting the application closes the window, which saves.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QWidget::close);
    // Printed text goes to the console from here on; earlier lines only to standard output.
    console_ = std::make_unique<ConsoleSink>(log_edit_);
    // Language button, Exit, version.
    lang_button_->setText(langue_ == QLatin1String("En") ? QStringLiteral("En") : QStringLiteral("Fr"));
    state_.pattern.clear();
    guard_.connect(findChild<QPushButton*>("Exit"), &QPushButton::clicked, "exit_clicked", [this] { exit_clicked(); });
    guard_.connect(lang_button_, &QPushButton::clicked, "lang_switch_clicked", [this] { lang_switch_clicked(); });
    version_label_->setText(QStringLiteral("Version : ") + version_);
    // The tools, in their fixed order.
    configureViews();
    connectPointerReadout();
    createTabControllers();
    connectSteppingKeys();
    new FileDrops(this, *dropDialogs_);
    createWindowMenu();
    // The ini file (working directory, language), then the update notice, before showing.
    read_ini();
    applyLevelsSetting();
    check_version();
    // Both the tab and its side panel page.
    tab_main_->setCurrentIndex(current_tab_);
    panelWidget_->setCurrentIndex(tab_main_->currentIndex());
    // Smooth lines in every view and plot.
    for (ImageView* v : findChildren<ImageView*>()) v->setAntialiasing(true);
    for (PlotWidget* p : findChildren<PlotWidget*>()) p->setAntialiasing(true);
    fonts.waitForFinished();  // long done: the form has measured its texts
}

main_wnd_UI::~main_wnd_UI() {
    controllers_.clear();
    console_.reset();
}

void main_wnd_UI::loadForm(const QString& formPath) {
    const QString path = formPath.isEmpty() ? resource_path(QStringLiteral("pelorin.ui")) : formPath;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        pel::print(("Cannot open " + path + ": " + file.errorString()).toStdString());
        throw FormError("Cannot open " + path.toStdString());
    }
    FormLoader loader;
    std::unique_ptr<QWidget> loaded(loader.load(&file, nullptr));
    file.close();
    auto* form = qobject_cast<QMainWindow*>(loaded.get());
    if (!form) {
        pel::print(("Cannot open " + path + ": " + loader.errorString()).toStdString());
        throw FormError("Cannot load " + path.toStdString());
    }
    // Move the form's parts into this window.
    setObjectName(form->objectName());
    setWindowTitle(form->windowTitle());
    formSize_ = form->size();
    resize(formSize_);
    setDockNestingEnabled(form->isDockNestingEnabled());
    setCentralWidget(form->takeCentralWidget());
    if (auto* bar = form->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) setStatusBar(bar);
    for (QDockWidget* dock : form->findChildren<QDockWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        const Qt::DockWidgetArea area = form->dockWidgetArea(dock);
        form->removeDockWidget(dock);
        addDockWidget(area == Qt::NoDockWidgetArea ? Qt::RightDockWidgetArea : area, dock);
        dock->show();
    }
    auto need = [this, &path](auto* w, const char* name) {
        if (!w) {
            pel::print(("Cannot open " + path + ": no " + name).toStdString());
            throw FormError(std::string("form without ") + name);
        }
        return w;
    };
    tab_main_ = need(findChild<QTabWidget*>("tab_main"), "tab_main");
    panelWidget_ = need(findChild<QStackedWidget*>("panelWidget"), "panelWidget");
    main_dock_ = need(findChild<QDockWidget*>("main_dock"), "main_dock");
    dock_console_ = need(findChild<QDockWidget*>("dock_console"), "dock_console");
    log_edit_ = need(findChild<QTextEdit*>("log_edit"), "log_edit");
    lang_button_ = need(findChild<QPushButton*>("lang_button"), "lang_button");
    version_label_ = need(findChild<QLabel*>("version_label"), "version_label");
    need(findChild<QPushButton*>("Exit"), "Exit");
    // The side panel follows the tab (the form connects them too; this keeps it so for any form).
    connect(tab_main_, &QTabWidget::currentChanged, panelWidget_, &QStackedWidget::setCurrentIndex,
            Qt::UniqueConnection);
    // The readout speaks of the pixel under the pointer in the tab it was read in.
    connect(tab_main_, &QTabWidget::currentChanged, statusBar(), &QStatusBar::clearMessage);
}

void main_wnd_UI::show() {
    QMainWindow::show();
    dock_console_->show();
    if (!stateRestored_) {
        resizeDocks({main_dock_}, {kDockWidth}, Qt::Horizontal);
        resizeDocks({main_dock_, dock_console_}, {kPanelHeight, kConsoleHeight}, Qt::Vertical);
    }
}

// ---------------------------------------------------------------- the console's height

bool main_wnd_UI::consoleUnderPanel() const {
    if (!dock_console_->isVisible() || !main_dock_->isVisible()) return false;
    if (dock_console_->isFloating() || main_dock_->isFloating()) return false;
    if (dockWidgetArea(dock_console_) != dockWidgetArea(main_dock_)) return false;
    const QRect panel = main_dock_->geometry(), console = dock_console_->geometry();
    return console.left() == panel.left() && console.top() > panel.bottom();
}

bool main_wnd_UI::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    // The console's height is the one of its first layout (the start-up sizes, or those of the
    // last run). The window takes the mouse itself only on the separators between its docks: a
    // release ends a drag by which the user may have given the console another height.
    const bool firstLayout = e->type() == QEvent::LayoutRequest && consoleHeight_ <= 0;
    if ((firstLayout || e->type() == QEvent::MouseButtonRelease) && consoleUnderPanel())
        consoleHeight_ = dock_console_->height();
    return handled;
}

void main_wnd_UI::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    restoreConsoleHeight();
}

void main_wnd_UI::restoreConsoleHeight() {
    if (!consoleUnderPanel()) return;
    const int now = dock_console_->height();
    if (consoleHeight_ <= 0 || now == consoleHeight_) return;
    // Shrinking the window takes height from both docks, and growing it shares the room out in
    // proportion to their heights then: the console would keep the larger share and push the
    // panel's buttons below the fold. The panel gives and takes the room instead, down to its
    // smallest height.
    const int column = main_dock_->height() + now;
    const int panel = column - consoleHeight_;
    const int panelMin = std::max(main_dock_->minimumHeight(), main_dock_->minimumSizeHint().height());
    if (panel < panelMin) return;
    resizeDocks({main_dock_, dock_console_}, {panel, consoleHeight_}, Qt::Vertical);
}

// ---------------------------------------------------------------- views

void main_wnd_UI::configureViews() {
    // Each tab sets up its own views; the window gives them what they share: "Export image" of a
    // view's menu asks through the window's dialogs, from the working directory.
    for (ImageView* v : findChildren<ImageView*>())
        v->setExportNameAsker([this] {
            return dialogs_->saveFileAs(this, QCoreApplication::translate("main_wnd_UI", "Exporter l'image"),
                                        QString::fromStdString(state_.working_dir), QString(),
                                        QCoreApplication::translate("main_wnd_UI", "Fichiers png (*.png);;Tous les fichiers (*)"));
        });
}

void main_wnd_UI::connectPointerReadout() {
    for (const char* name : {"stack_image_view", "mosa_image_view", "anim_image_view", "mag_img_view", "ser_view", "proc_view"})
        if (auto* v = findChild<ImageView*>(name))
            connect(v, &ImageView::sceneMouseMoved, this,
                    [this](QPointF p) { guard_.run(QStringLiteral("on_mouse_move"), [this, p] { on_mouse_move(p); }); });
}

void main_wnd_UI::on_mouse_move(QPointF pos) {
    const QString title = tab_main_->tabText(tab_main_->currentIndex());
    ReadoutKind kind;
    if (!readoutKindForTab(title, &kind)) return;
    const char* name = nullptr;
    if (title == QLatin1String("Stack")) name = "stack_image_view";
    else if (title == QLatin1String("Mosa")) name = "mosa_image_view";
    else if (title == QLatin1String("Animation")) name = "anim_image_view";
    else if (title == QLatin1String("SER")) name = "ser_view";
    else if (title == QLatin1String("Magnet")) name = "mag_img_view";
    else name = "proc_view";
    const auto* view = findChild<ImageView*>(name);
    if (!view) return;
    const Readout r = pointerReadout(kind, *view, pos);
    if (r.action == Readout::Action::Show) statusBar()->showMessage(r.text);
    else if (r.action == Readout::Action::Clear) statusBar()->clearMessage();
}

// ---------------------------------------------------------------- buttons

void main_wnd_UI::lang_switch_clicked() {
    if (lang_button_->text() == QLatin1String("Fr")) {
        lang_button_->setText(QStringLiteral("En"));
        langue_ = QStringLiteral("En");
        dialogs_->message(this, QMessageBox::Warning, QStringLiteral("Message"),
                          QStringLiteral("Restart application to change language"));
    } else {
        lang_button_->setText(QStringLiteral("Fr"));
        langue_ = QStringLiteral("Fr");
        dialogs_->message(this, QMessageBox::Warning, QStringLiteral("Message"),
                          QStringLiteral("Redémarrer l'application pour changer la langue"));
    }
}

bool main_wnd_UI::stopJobsBeforeClosing() {
    if (closingConfirmed_) return true;
    std::vector<TabJob*> running;
    // Work the user can stop (a stack, a mosaic...); loading an atlas or a listing ends with the
    // window without a question.
    for (TabJob* job : findChildren<TabJob*>())
        if (job->isRunning() && job->stoppable()) running.push_back(job);
    if (!running.empty()) {
        const auto answer = dialogs_->message(
            this, QMessageBox::Question, QStringLiteral("Pelorin"),
            QCoreApplication::translate("main_wnd_UI", "Un travail est en cours. L'arrêter et quitter ?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) return false;
        // Each job ends at its next step, removing what it had half written; the window waits
        // for them as it closes.
        for (TabJob* job : running) job->stop();
    }
    closingConfirmed_ = true;
    return true;
}

void main_wnd_UI::exit_clicked() {
    if (!stopJobsBeforeClosing()) return;
    save_ini();
    write_settings();
    QCoreApplication::quit();
}

void main_wnd_UI::closeEvent(QCloseEvent* e) {
    if (!stopJobsBeforeClosing()) {
        e->ignore();
        return;
    }
    try {
        save_ini();
    } catch (...) {
    }
    try {
        write_settings();
    } catch (...) {
    }
    e->accept();
}

// ---------------------------------------------------------------- settings

void main_wnd_UI::read_settings() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    if (settings.contains("MainWindow/geometry")) {
        restoreGeometry(settings.value("MainWindow/geometry").toByteArray());
        if (settings.contains("MainWindow/windowState"))
            stateRestored_ = restoreState(settings.value("MainWindow/windowState").toByteArray());
    }
    langue_ = settings.value("App/lang", QStringLiteral("Fr")).toString();
    bool ok = false;
    const int tab = settings.value("App/tab_index", 0).toInt(&ok);
    current_tab_ = ok ? tab : 0;
}

void main_wnd_UI::write_settings() {
    for (QDockWidget* dock : {main_dock_, dock_console_}) {
        if (dock->isFloating()) dock->setFloating(false);
        if (dockWidgetArea(dock) != Qt::RightDockWidgetArea) addDockWidget(Qt::RightDockWidgetArea, dock);
    }
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue("MainWindow/geometry", saveGeometry());
    settings.setValue("MainWindow/windowState", saveState());
    settings.setValue("App/lang", langue_);
    settings.setValue("App/tab_index", tab_main_->currentIndex());
    settings.sync();
}

void main_wnd_UI::read_ini() {
    my_dictini = IniFile();
    if (!my_dictini.load(iniPath_.toStdString()))
        pel::print(pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Création du fichier pelorin_ini.yaml: ")), iniPath_.toStdString());
    langue_ = QString::fromStdString(my_dictini.value("lang", "Fr"));
    state_.working_dir = my_dictini.value("working_dir", "");
    // The largest image any tab decodes, in millions of pixels.
    const std::string limit = my_dictini.value("max_megapixels", "");
    const auto megapixels = limit.empty() ? std::optional<double>(kDefaultMaxMegapixels) : parse_megapixels(limit);
    if (megapixels) set_max_megapixels(*megapixels);
    else {
        set_max_megapixels(kDefaultMaxMegapixels);
        pel::print("pelorin_ini.yaml: max_megapixels", limit, "is not a number above 0; the limit stays",
                   kDefaultMaxMegapixels, "megapixels");
    }
}

void main_wnd_UI::applyLevelsSetting() {
    // Percent of the samples left below black and above white by automatic levels.
    const std::string text = my_dictini.value("levels_percent", "0");
    bool ok = false;
    double tail = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !(tail >= 0 && tail <= 49)) {
        pel::print("pelorin_ini.yaml: levels_percent", text, "is not a number from 0 to 49; levels go from minimum to maximum");
        tail = 0;
    }
    for (ImageView* v : findChildren<ImageView*>()) {
        v->setLevelsTail(tail);
        // A choice made in one view's menu holds for all, and for the next runs.
        connect(v, &ImageView::levelsTailChosen, this, [this](double chosen) {
            for (ImageView* other : findChildren<ImageView*>()) other->setLevelsTail(chosen);
            my_dictini.set("levels_percent", QString::number(chosen).toStdString());
        });
    }
}

void main_wnd_UI::save_ini() {
    my_dictini.set("lang", langue_.toStdString());
    my_dictini.set("working_dir", state_.working_dir);
    try {
        my_dictini.save(iniPath_.toStdString());
    } catch (const std::exception&) {
        pel::print(pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur à la sauvegarde de pelorin_ini.yaml : ")),
                   iniPath_.toStdString());
    }
}

// ---------------------------------------------------------------- update notice

void main_wnd_UI::check_version() {
    const QString address =
        versionUrl_ ? *versionUrl_ : QString::fromStdString(my_dictini.value("version_url", kDefaultVersionUrl));
    if (address.trimmed().isEmpty()) return;
    const QUrl url(address.trimmed());
    if (!versionUrlAllowed(url)) return;
    const PageReply reply = fetchPage(url, versionTimeoutMs_, kMaxVersionPageBytes);
    if (reply.status != 200) return;
    const std::optional<QString> announced = announcedVersion(reply.body);
    if (!announced) return;
    pel::print("version : ", announced->toStdString());
    if (*announced != version_) version_label_->setStyleSheet(QStringLiteral("color: red"));
}

}  // namespace pel::app
