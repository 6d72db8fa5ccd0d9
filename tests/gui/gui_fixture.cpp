/*
 * Sets up one QApplication per test process with a private configuration folder, reads and writes
 * the program's persistent settings, and drives the real main window. Constructing a GuiTest makes
 * sure the application exists and empties the settings. open() then builds the window with
 * scripted dialogs and a data folder in the test's own temporary directory, and quit() closes and
 * destroys it. The destructor also uninstalls translators, and the wait helpers poll each TabJob's
 * isRunning for up to a minute.
 */
#include "gui_fixture.h"

#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

#include <algorithm>
#include <clocale>
#include <fstream>
#include <sstream>

#include "app/job.h"

namespace pel::testing {

QApplication& guiApp() {
    // Static, so the folder outlives the application that reads settings from it.
    static TempDir config;
    static int argc = 1;
    static char name[] = "test_gui";
    static char* argv[] = {name, nullptr};
    // The lambda runs only on the first call, and the environment variable is set before the
    // QApplication exists.
    static QApplication* app = [] {
        // Before anything reads settings: a private configuration folder for this process
        // (Qt's test mode would share ~/.qttest between test processes running in parallel).
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config.path().string()));
        auto* a = new QApplication(argc, argv);
        // Set after the QApplication is built, because Qt applies the environment's locale on
        // Unix; the C numeric locale keeps '.' as the decimal point.
        std::setlocale(LC_NUMERIC, "C");
        QApplication::setStyle("fusion");
        return a;
    }();
    return *app;
}

void clearSettings() {
    // The same organisation and application names as the program, so the same store is cleared.
    QSettings s(app::kSettingsOrganisation, app::kSettingsApplication);
    s.clear();
    // sync writes the change out before a window opened next reads the settings.
    s.sync();
}

void setSetting(const QString& key, const QVariant& value) {
    QSettings s(app::kSettingsOrganisation, app::kSettingsApplication);
    s.setValue(key, value);
    s.sync();
}

QVariant setting(const QString& key) {
    QSettings s(app::kSettingsOrganisation, app::kSettingsApplication);
    return s.value(key);
}

void removeCatalogues() {
    // Translators parented to the application are uninstalled and then deleted.
    for (QTranslator* t : guiApp().findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

GuiTest::GuiTest() {
    guiApp();
    clearSettings();
}

GuiTest::~GuiTest() {
    // window is null when the test never opened one or already quit.
    if (window) quit();
    removeCatalogues();
}

main_wnd_UI& GuiTest::open(const QString& versionUrl) {
    app::main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    auto d = std::make_unique<app::ScriptedDialogs>();
    // A raw pointer is kept before ownership moves into the options; it stays valid until quit().
    dialogs = d.get();
    o.dialogs = std::move(d);
    o.versionUrl = versionUrl;
    window = std::make_unique<main_wnd_UI>(std::move(o));
    window->show();
    // Handles the events from show() before the test inspects the widgets.
    QCoreApplication::processEvents();
    return *window;
}

void GuiTest::quit() {
    window->close();
    window.reset();
    // The scripted dialogs belonged to the destroyed window's options.
    dialogs = nullptr;
}

QString GuiTest::console() const { return window->findChild<QTextEdit*>("log_edit")->toPlainText(); }

void GuiTest::press(const char* name) const { w<QPushButton>(name)->click(); }

void GuiTest::pressAndWait(const char* name, const app::TabJob* job) const {
    press(name);
    // qWaitFor keeps processing events while polling; after 60000 ms it returns false and the
    // failure names the button.
    EXPECT_TRUE(QTest::qWaitFor([job] { return !job->isRunning(); }, 60000)) << name;
}

void GuiTest::waitForJobs() const {
    // The job list is taken once, so jobs created while waiting are not awaited.
    const QList<app::TabJob*> jobs = window->findChildren<app::TabJob*>();
    EXPECT_TRUE(QTest::qWaitFor(
        [&jobs] { return std::none_of(jobs.begin(), jobs.end(), [](const app::TabJob* j) { return j->isRunning(); }); },
        60000));
}

}  // namespace pel::testing
