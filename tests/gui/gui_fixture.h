#pragma once
// The real window, built offscreen from the real form (tools link pelorin_gui_testing and
// derive their fixtures from GuiTest). Settings go to a private configuration
// folder made for the test process; each test has its own folder for the ini file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QString>

#include <memory>
#include <string>

#include "app/dialogs.h"
#include "app/main_wnd_ui.h"
#include "common/temp_dir.h"

namespace pel::app {
class TabJob;
}  // namespace pel::app

namespace pel::testing {

// The application of the test process (created once, with its private settings folder).
QApplication& guiApp();

// Removes every persistent setting of the program.
void clearSettings();
// Writes persistent settings.
void setSetting(const QString& key, const QVariant& value);
QVariant setting(const QString& key);

// Removes translators installed by a test.
void removeCatalogues();

std::string readFile(const std::string& path);

class GuiTest : public ::testing::Test {
protected:
    GuiTest();
    ~GuiTest() override;

    // A window whose ini file lives in dir(); the version check is off unless a URL is given.
    main_wnd_UI& open(const QString& versionUrl = QString());
    // Closes the window the way the application's quit does (saves), then destroys it.
    void quit();

    std::string iniPath() const { return dir.file("pelorin_ini.yaml"); }
    QString console() const;
    template <class T>
    T* w(const char* name) const {
        return window->findChild<T*>(name);
    }
    // Presses the window's button `name`.
    void press(const char* name) const;
    // Presses it, then waits (a minute at most) for the tab's `job` it started to end.
    void pressAndWait(const char* name, const app::TabJob* job) const;
    // Waits (a minute at most) until no tab's job runs: a list's thumbnails read, a run ended.
    void waitForJobs() const;

    TempDir dir;
    std::unique_ptr<main_wnd_UI> window;
    app::ScriptedDialogs* dialogs = nullptr;
};

}  // namespace pel::testing
