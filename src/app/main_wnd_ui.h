#pragma once
// main_wnd_UI: the one main window. Built at run time from resources/pelorin.ui, it owns the
// state the tools share, the console, the settings of both stores and one controller per tab.

#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/dialogs.h"
#include "app/file_drops.h"
#include "app/guard.h"
#include "app/ini_file.h"
#include "app/paths.h"
#include "app/tab_context.h"
#include "app/version_check.h"

class QDockWidget;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTextEdit;

namespace pel {
class ImageView;
}

namespace pel::app {

class ConsoleSink;

// First-start sizes of the right dock area (the form leaves them to Qt otherwise); a reset of
// the layout gives them back.
inline constexpr int kDockWidth = 380;
inline constexpr int kPanelHeight = 570;
inline constexpr int kConsoleHeight = 160;

// The form file could not be opened or is not a main window; its message is printed.
class FormError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The persistent language setting ("App/lang"), "Fr" when missing or unreadable.
QString storedLanguage();

// Installs the English catalogue when `lang` is exactly "En"; a missing catalogue is no error.
void installCatalogue(const QString& lang);

// What a test or benchmark may change in how the window starts.
struct MainWindowOptions {
    QString dataDir;                       // folder of the ini file (tests); empty: the usual place
    std::unique_ptr<Dialogs> dialogs;      // null: the platform's dialogs
    std::optional<QString> versionUrl;     // replaces the ini's address of the version page
    QString formPath;                      // replaces resources/pelorin.ui (tests)
    QString toolResourceDir;               // replaces the resource folder of the tools' files (tests)
    int versionTimeoutMs = kVersionTimeoutMs;  // wait for connecting and for each piece of the page
};

class main_wnd_UI : public QMainWindow {
    Q_OBJECT
public:
    using Options = MainWindowOptions;

    explicit main_wnd_UI(Options options = {});
    ~main_wnd_UI() override;

    // Shows the window, then the console dock (visible at every start).
    void show();

    void exit_clicked();
    void lang_switch_clicked();
    void on_mouse_move(QPointF pos);

    // The window's menu: the layout back to its first-start form (the saved one replaced), and
    // the working directory in the file manager (disabled, with the reason, when it is missing).
    void reset_layout();
    void open_working_dir();

    void read_settings();
    void write_settings();
    void read_ini();
    void save_ini();
    void check_version();

    const QString& version() const { return version_; }
    const QString& langue() const { return langue_; }
    int current_tab() const { return current_tab_; }
    SharedState& state() { return state_; }
    Dialogs& dialogs() { return *dialogs_; }
    Guard& guard() { return guard_; }
    TabContext& context() { return *context_; }
    QString iniPath() const { return iniPath_; }

protected:
    void closeEvent(QCloseEvent* e) override;
    // True when no job runs, or the user agreed to stop them (asked once); false keeps the
    // window open.
    bool stopJobsBeforeClosing();
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void loadForm(const QString& formPath);
    void configureViews();
    void connectPointerReadout();
    void createTabControllers();
    void connectSteppingKeys();
    void createWindowMenu();
    void updateWorkingDirAction();
    // The ini's "levels_percent": how every view makes automatic levels (0: minimum and maximum).
    void applyLevelsSetting();
    // True when the console lies under the side panel in one column, its usual place.
    bool consoleUnderPanel() const;
    // Gives the console back the height it had before the window was made too small for it.
    void restoreConsoleHeight();
    template <class Controller>
    void addTab() {
        controllers_.push_back(std::make_unique<Controller>(*context_));
    }

    QString version_;  // the project's version (pelorin_version.h)
    QString langue_ = QStringLiteral("Fr");
    int current_tab_ = 0;
    bool stateRestored_ = false;
    bool closingConfirmed_ = false;
    int consoleHeight_ = 0;  // the console's height at its first layout or as the user dragged it
    SharedState state_;
    IniFile my_dictini;
    QString iniPath_;
    std::optional<QString> versionUrl_;
    int versionTimeoutMs_;
    std::unique_ptr<Dialogs> dialogs_;
    std::unique_ptr<DropDialogs> dropDialogs_;  // what the tabs ask through: answers drops
    QSize formSize_{1280, 800};
    Guard guard_;
    std::unique_ptr<TabContext> context_;
    std::unique_ptr<ConsoleSink> console_;
    std::vector<std::unique_ptr<TabController>> controllers_;

    QTabWidget* tab_main_ = nullptr;
    QStackedWidget* panelWidget_ = nullptr;
    QDockWidget* main_dock_ = nullptr;
    QDockWidget* dock_console_ = nullptr;
    QTextEdit* log_edit_ = nullptr;
    QPushButton* lang_button_ = nullptr;
    QLabel* version_label_ = nullptr;
};

}  // namespace pel::app

using pel::app::main_wnd_UI;
