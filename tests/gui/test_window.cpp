// Start-up, quit, both settings stores, language, docks, console, update notice and guard.
#include <QCheckBox>
#include <QDockWidget>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/guard.h"
#include "app/job.h"
#include "core/stop.h"
#include "app/paths.h"
#include "app/version_check.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "gui_fixture.h"
#include "pelorin_version.h"
#include "widgets/image_view.h"

using namespace pel::testing;
using pel::app::main_wnd_UI;

namespace {
// Binary mode writes the bytes as given, with no newline translation. The temporary stream flushes
// and closes at the end of the statement.
void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
}  // namespace

// With no ini file, the window starts in French on tab 0 with an empty working directory. It
// announces the ini file but writes it only at quit, with working_dir first.
TEST_F(GuiTest, FirstStartFrenchTabZeroAndTwoLineIni) {
    main_wnd_UI& win = open();
    EXPECT_EQ(win.langue(), "Fr");
    EXPECT_EQ(w<QPushButton>("lang_button")->text(), "Fr");
    EXPECT_EQ(w<QTabWidget>("tab_main")->currentIndex(), 0);
    EXPECT_EQ(w<QStackedWidget>("panelWidget")->currentIndex(), 0);
    EXPECT_EQ(w<QLabel>("version_label")->text(), "Version : " PELORIN_VERSION);
    EXPECT_EQ(w<QTabWidget>("tab_main")->tabText(7), "Traitements");
    EXPECT_TRUE(win.state().working_dir.empty());
    EXPECT_TRUE(console().contains("Création du fichier pelorin_ini.yaml:  " + QString::fromStdString(iniPath())));
    EXPECT_FALSE(pel::file_exist(iniPath()));  // not written before the first quit
    quit();
    EXPECT_EQ(readFile(iniPath()), "working_dir: \"\"\nlang: Fr\n");
    // Language and tab index also go to the second store, the application settings.
    EXPECT_EQ(setting("App/lang").toString(), "Fr");
    EXPECT_EQ(setting("App/tab_index").toInt(), 0);
}

struct IniCase {
    const char* name;
    const char* before;       // ini file before start; nullptr: none
    // Whether starting printed the ini creation line.
    bool creationMessage;
    const char* langue;
    const char* workingDir;
    const char* after;        // ini file after quit
};

class IniCases : public GuiTest, public ::testing::WithParamInterface<IniCase> {};

// Each case writes `before` if it is given, starts, checks what was read, quits, and compares the
// written file byte for byte.
TEST_P(IniCases, ReadAndWrittenBack) {
    const IniCase& c = GetParam();
    if (c.before) writeText(iniPath(), c.before);
    main_wnd_UI& win = open();
    EXPECT_EQ(console().contains("Création du fichier pelorin_ini.yaml"), c.creationMessage);
    EXPECT_EQ(win.langue().toStdString(), c.langue);
    EXPECT_EQ(win.state().working_dir, c.workingDir);
    quit();
    EXPECT_EQ(readFile(iniPath()), c.after);
}

// Extra keys keep their place. A missing working_dir is appended after lang. Broken YAML is
// handled like a missing file: creation line, defaults, working_dir first. A non-mapping or empty
// file gets defaults with lang first. Non-ASCII text is written back as a quoted escape, and a
// list value reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniCases,
    ::testing::Values(
        IniCase{"extra_key_kept_in_place", "working_dir: /data/sun\nobservatory: Pic\nlang: En\n", false, "En",
                "/data/sun", "working_dir: /data/sun\nobservatory: Pic\nlang: En\n"},
        IniCase{"lang_only", "lang: En\n", false, "En", "", "lang: En\nworking_dir: \"\"\n"},
        IniCase{"broken_yaml", "lang: [En\nworking_dir: {\n", true, "Fr", "", "working_dir: \"\"\nlang: Fr\n"},
        IniCase{"not_a_mapping", "just a line\n", false, "Fr", "", "lang: Fr\nworking_dir: \"\"\n"},
        IniCase{"empty_file", "", false, "Fr", "", "lang: Fr\nworking_dir: \"\"\n"},
        IniCase{"non_ascii_escaped", "working_dir: /données/Soleil\nlang: Fr\n", false, "Fr", "/données/Soleil",
                "working_dir: \"/donn\\xe9es/Soleil\"\nlang: Fr\n"},
        IniCase{"list_value_ignored", "working_dir: [a, b]\nlang: Fr\n", false, "Fr", "",
                "working_dir: \"\"\nlang: Fr\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Reading the escaped form gives back the original path, so the written form round-trips.
TEST_F(GuiTest, EscapedIniReadsBackTheSameDirectory) {
    writeText(iniPath(), "working_dir: \"/donn\\xe9es/Soleil\"\nlang: Fr\n");
    EXPECT_EQ(open().state().working_dir, "/données/Soleil");
}

TEST_F(GuiTest, IniThatCannotBeWrittenIsReportedAndSettingsStillSaved) {
    main_wnd_UI::Options o;
    // The data folder does not exist, so the ini file cannot be written.
    o.dataDir = QString::fromStdString(dir.file("no/such/folder"));
    // An empty address leaves out the version check.
    o.versionUrl = QString();
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    window = std::make_unique<main_wnd_UI>(std::move(o));
    window->show();
    // A tab other than 0, so the saved index cannot be the default.
    w<QTabWidget>("tab_main")->setCurrentIndex(3);
    window->close();
    // The ini failure is printed with its path, and the settings store is still written.
    EXPECT_TRUE(console().contains("Erreur à la sauvegarde de pelorin_ini.yaml :  " + window->iniPath()));
    EXPECT_EQ(setting("App/tab_index").toInt(), 3);
}

// The stored setting chooses the catalogue for this run. The ini's lang is what the window reports
// and what quitting saves, so the next start is French.
TEST_F(GuiTest, StoredEnglishWithFrenchIniGivesEnglishNowFrenchNextTime) {
    setSetting("App/lang", "En");
    // Installed before the window is built, so its texts are translated as it is constructed.
    pel::app::installCatalogue(pel::app::storedLanguage());
    writeText(iniPath(), "working_dir: \"\"\nlang: Fr\n");
    main_wnd_UI& win = open();
    EXPECT_EQ(w<QPushButton>("lang_button")->text(), "En");
    EXPECT_EQ(w<QTabWidget>("tab_main")->tabText(7), "Processing");
    EXPECT_EQ(w<QTabWidget>("tab_main")->tabText(0), "Stack");
    EXPECT_EQ(w<QPushButton>("Exit")->text(), "Exit");
    EXPECT_EQ(w<QPushButton>("stack_img_list_open")->text(), "Open images");
    EXPECT_EQ(win.langue(), "Fr");
    quit();
    EXPECT_EQ(setting("App/lang").toString(), "Fr");
}

TEST_F(GuiTest, FrenchWindowGetsQtsOwnTextsInFrench) {
    // The standard buttons and file dialogs are Qt's: in a French window they are French too.
    pel::app::installCatalogue("Fr");
    // Qt's own texts are looked up in the same catalogues.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    // The French catalogue is removed first, so it cannot answer for the English one.
    removeCatalogues();
    pel::app::installCatalogue("En");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// Each click flips the language and shows one warning box. The message is in the language just
// chosen: English after the switch to En, French after the switch back. The text is recorded in
// the call's `filters` field.
TEST_F(GuiTest, LanguageButtonTwiceOneBoxEachTime) {
    open();
    auto* button = w<QPushButton>("lang_button");
    button->click();
    EXPECT_EQ(button->text(), "En");
    EXPECT_EQ(window->langue(), "En");
    button->click();
    EXPECT_EQ(button->text(), "Fr");
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[0].title, "Message");
    EXPECT_EQ(dialogs->calls[0].filters, "Restart application to change language");
    EXPECT_EQ(dialogs->calls[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs->calls[1].filters, "Redémarrer l'application pour changer la langue");
    // A third click leaves En, which quitting writes to both stores.
    button->click();  // once more: "En" is what quitting saves
    quit();
    EXPECT_EQ(setting("App/lang").toString(), "En");
    EXPECT_NE(readFile(iniPath()).find("lang: En"), std::string::npos);
}

// The saved index is applied to both the tab bar and the side panel stack, and the panel stack
// follows later tab changes.
TEST_F(GuiTest, TabIndexRestoredOnBothWidgetsAndSaved) {
    setSetting("App/tab_index", 4);
    open();
    EXPECT_EQ(w<QTabWidget>("tab_main")->currentIndex(), 4);
    EXPECT_EQ(w<QStackedWidget>("panelWidget")->currentIndex(), 4);
    w<QTabWidget>("tab_main")->setCurrentIndex(6);
    EXPECT_EQ(w<QStackedWidget>("panelWidget")->currentIndex(), 6);
    quit();
    EXPECT_EQ(setting("App/tab_index").toInt(), 6);
}

// Floating and closed states are not restored. After a restart both docks are docked on the right
// and visible.
TEST_F(GuiTest, FloatingAndClosedDocksComeBackDockedAndShown) {
    open();
    w<QDockWidget>("main_dock")->setFloating(true);
    w<QDockWidget>("dock_console")->setFloating(true);
    w<QDockWidget>("dock_console")->close();
    quit();
    open();
    for (const char* name : {"main_dock", "dock_console"}) {
        auto* dock = w<QDockWidget>(name);
        EXPECT_FALSE(dock->isFloating()) << name;
        EXPECT_EQ(window->dockWidgetArea(dock), Qt::RightDockWidgetArea) << name;
        EXPECT_TRUE(dock->isVisible()) << name;
    }
}

// Shrinking the window to its smallest and enlarging it again gives the console its height back,
// and the stacking button stays in sight; a height the user drags the console to is kept too.
TEST_F(GuiTest, ConsoleGetsItsHeightBackAfterTheWindowWasShrunk) {
    open();
    auto* consoleDock = w<QDockWidget>("dock_console");
    auto* scroll = w<QScrollArea>("panel_stack_scroll");
    auto* run = w<QPushButton>("run_app_btn");
    // Maps the button's top-left into the scroll area's viewport and checks that its whole
    // rectangle lies inside.
    auto runInSight = [&] {
        const QRect at(run->mapTo(scroll->viewport(), QPoint()), run->size());
        return scroll->viewport()->rect().contains(at);
    };
    // Two event passes, so that events posted while the first pass runs are handled before any
    // size is read.
    auto resizeTo = [&](QSize size) {
        window->resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    resizeTo({1280, 800});
    // The console height at the normal size is the reference for the checks below.
    const int height = consoleDock->height();
    ASSERT_TRUE(runInSight());
    resizeTo({1, 1});  // the smallest the window can be
    resizeTo({1280, 800});
    // A 2-pixel tolerance for rounding in the layout.
    EXPECT_NEAR(consoleDock->height(), height, 2);
    EXPECT_TRUE(runInSight());

    // The user drags the separator between the side panel and the console up by 60 pixels.
    auto* panel = w<QDockWidget>("main_dock");
    // Horizontally the middle of the side panel; vertically halfway between its bottom and the
    // console's top, which is on the separator.
    const QPoint from((panel->geometry().left() + panel->geometry().right()) / 2,
                      (panel->geometry().bottom() + consoleDock->geometry().top()) / 2);
    // Builds a synthetic mouse event at a window position and sends it straight to the window.
    // `held` gives the buttons down during the event.
    auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent e(type, at, window->mapToGlobal(at), Qt::LeftButton, held, {});
        QApplication::sendEvent(window.get(), &e);
    };
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    // Two 30-pixel steps up, 60 in all.
    mouse(QEvent::MouseMove, from - QPoint(0, 30), Qt::LeftButton);
    mouse(QEvent::MouseMove, from - QPoint(0, 60), Qt::LeftButton);
    QTest::qWait(50);  // the window moves its separator on a timer
    mouse(QEvent::MouseButtonRelease, from - QPoint(0, 60), Qt::NoButton);
    const int dragged = consoleDock->height();
    // Moving the separator up by 60 makes the console 60 pixels taller.
    ASSERT_NEAR(dragged, height + 60, 2);
    resizeTo({1, 1});
    resizeTo({1280, 800});
    // After the same shrink and enlarge, the height the user set is kept, not the earlier one.
    EXPECT_NEAR(consoleDock->height(), dragged, 2);
}

// Texts that share a French source but mean different things read differently in English: the
// measurement's "Annuler" stops it, the processing tab's undoes. Lines of ORVA's log reader are
// in English too.
TEST_F(GuiTest, EnglishCancelIsNotUndoAndOrvaLinesAreTranslated) {
    // Installed before the window is built, so every text comes up in English.
    pel::app::installCatalogue("En");
    open();
    // The processing tab's "Annuler" reads as Undo.
    EXPECT_EQ(w<QPushButton>("proc_undo_btn")->text(), "Undo");

    const std::filesystem::path scans = dir.path() / "scans";
    std::filesystem::create_directories(scans);
    for (const char* n : {"a_disk.png", "b_disk.png"})
        pel::write_image((scans / n).string(), cv::Mat(64, 64, CV_16U, cv::Scalar(1000)));
    // Waits up to 60 s for the named job to end. An ASSERT failing inside the lambda returns only
    // from the lambda.
    const auto waitForJob = [this](const char* name) {
        auto* job = w<pel::app::TabJob>(name);
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([job] { return !job->isRunning(); }, 60000));
    };
    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_select"));
    // The directory dialog is answered with the folder of the two images.
    dialogs->answerFiles({QString::fromStdString(scans.string())});
    w<QPushButton>("select_open_dir_btn")->click();
    // The measurement runs as a job; its dialog is there until the job ends.
    auto* progress = window->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    QStringList cancelTexts;
    for (QPushButton* b : progress->findChildren<QPushButton*>()) cancelTexts << b->text();
    // The measurement's only button reads Cancel, not Undo.
    EXPECT_EQ(cancelTexts, QStringList({"Cancel"}));
    waitForJob("select_job");

    // A stack without ORVA's log beside its first image.
    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_stack"));
    // A single image with no log beside it.
    dialogs->answerFiles({QString::fromStdString((scans / "a_disk.png").string())});
    w<QPushButton>("stack_img_list_open")->click();
    waitForJobs();
    w<QCheckBox>("stack_noalign_checkbox")->setChecked(true);
    w<QPushButton>("run_app_btn")->click();
    waitForJob("stack_job");
    // The missing-log line comes out in English, and the French form is absent.
    EXPECT_TRUE(console().contains("File error: ")) << console().toStdString();
    EXPECT_FALSE(console().contains("Erreur fichier"));
}

// Text is added at the end of the console wherever the user's cursor is. printText adds no newline
// and print joins its arguments with a space, so "abc" then "def", 1.5 give "abcdef 1.5\n".
TEST_F(GuiTest, ConsoleInsertsAtTheEndAsItComes) {
    open();
    auto* log = w<QTextEdit>("log_edit");
    pel::printText("abc");
    pel::print("def", 1.5);
    QTextCursor c = log->textCursor();
    c.movePosition(QTextCursor::Start);
    log->setTextCursor(c);  // the user clicked at the top
    pel::print("end");
    EXPECT_TRUE(log->toPlainText().endsWith("abcdef 1.5\nend\n"));
    quit();
    // The window gone, printing goes back to standard output only.
    std::string captured;
    // setPrintSink returns the sink it replaces, which is put back afterwards so later tests are
    // not affected.
    auto previous = pel::setPrintSink([&](std::string_view t) { captured += t; });
    pel::print("after");
    pel::setPrintSink(std::move(previous));
    // Only the new line is captured, since no window takes the text any more.
    EXPECT_EQ(captured, "after\n");
}

// Forty lines come from another thread; the wait lasts until the last, job 39, arrives.
TEST_F(GuiTest, ConsoleTakesLinesFromAnyThreadInPrintedOrder) {
    open();
    const QString before = console();
    // A job's lines reach the console through the window's event loop...
    std::thread job([] {
        for (int i = 0; i < 40; ++i) pel::print("job", i);
    });
    job.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return console().endsWith("job 39\n"); }, 5000));
    // ...and a line printed on the window's thread never overtakes those printed before it.
    std::thread more([] { pel::print("job", 40); });
    more.join();
    // A line printed on the window's thread must come after job 40, which was printed earlier from
    // another thread.
    pel::print("window");
    QString expected;
    for (int i = 0; i <= 40; ++i) expected += QString("job %1\n").arg(i);
    // The expected text is job 0 to job 40 in order, then window.
    EXPECT_EQ(console().mid(before.size()), expected + "window\n");
}

// Exit writes the ini with the working directory unquoted, plus the tab index, geometry and dock
// state in the settings store.
TEST_F(GuiTest, ExitSavesBothStores) {
    open();
    window->state().working_dir = "/data/2024-04-08";
    w<QTabWidget>("tab_main")->setCurrentIndex(5);
    w<QPushButton>("Exit")->click();
    EXPECT_EQ(readFile(iniPath()), "working_dir: /data/2024-04-08\nlang: Fr\n");
    EXPECT_EQ(setting("App/tab_index").toInt(), 5);
    EXPECT_TRUE(setting("MainWindow/geometry").isValid());
    EXPECT_TRUE(setting("MainWindow/windowState").isValid());
}

TEST_F(GuiTest, ClosingDuringAJobAsksAndStopsItOnYes) {
    open();
    window->show();
    // A job on the window's guard, parented to the window so it goes with it.
    auto* job = new pel::app::TabJob(window->guard(), window.get());
    job->setStopButton(new QPushButton(window.get()));
    std::atomic<bool> ended{false};
    // The body polls the stop request every 5 ms, then records that it ended and throws Stopped.
    ASSERT_TRUE(job->start("run_stack_clicked", [&](pel::app::JobContext& ctx) {
        while (!ctx.stop().stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = true;
        throw pel::Stopped();
    }));
    // "No" keeps the window and the job.
    dialogs->answerButton(QMessageBox::No);
    // With No, close returns false and the window, the job and one recorded message box remain.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(job->isRunning());
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls.back().kind, "message");
    EXPECT_TRUE(dialogs->calls.back().filters.contains("Un travail est en cours"));
    // "Yes" stops it and closes.
    dialogs->answerButton(QMessageBox::Yes);
    // Yes closes the window and asks the job to stop. `ended` proves that the body saw the stop
    // request.
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ended.load(); }, 5000));
    // No job, no question.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !job->isRunning(); }, 5000));
    // After the job ends, no further question is asked: still two in all.
    EXPECT_EQ(dialogs->calls.size(), 2u);
}

// Each button with nothing to work on prints exactly its own line and opens no dialog.
TEST_F(GuiTest, ButtonsWithNothingToWorkOnSayWhy) {
    open();
    // Clearing the date leaves GONG with no date to use.
    window->findChild<QLineEdit*>("grid_date_text")->clear();
    const std::pair<const char*, const char*> buttons[] = {
        {"run_app_btn", "Aucune image à empiler : ouvrir d'abord une série"},
        {"mag_go_btn", "Aucun fichier de polarisation : ouvrir d'abord les listes droite et gauche"},
        {"grid_on_btn", "Aucune image ouverte : ouvrir d'abord une image"},
        {"grid_applyP_btn", "Aucune image ouverte : ouvrir d'abord une image"},
        {"grid_saveas_btn", "Aucune image ouverte : ouvrir d'abord une image"},
        {"grid_gong_btn", "GONG : pas de date : ouvrir une image fits datée ou saisir une date"},
    };
    for (const auto& [name, line] : buttons) {
        SCOPED_TRACE(name);
        const QString before = console();
        auto* b = w<QPushButton>(name);
        ASSERT_NE(b, nullptr);
        b->click();
        EXPECT_EQ(console().mid(before.size()), QString(line) + "\n");
    }
    EXPECT_TRUE(dialogs->calls.empty());
}

// ---------------------------------------------------------------- update notice

namespace {
// A one-page HTTP server on 127.0.0.1, served from the test's own event loop.
class PageServer {
public:
    PageServer(int status, QByteArray body) : status_(status), body_(std::move(body)) {
        // Port 0 lets the system pick a free port; url() reads it back.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // The page is served only once a chunk holds the blank line that ends the
                    // request headers. Only then is the request counted.
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    requests++;
                    // Any status other than 200 is given the reason Not Found.
                    const QByteArray reason = status_ == 200 ? "OK" : "Not Found";
                    // Content-Length and Connection: close let the client know where the body
                    // ends.
                    s->write("HTTP/1.1 " + QByteArray::number(status_) + " " + reason +
                             "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                             QByteArray::number(body_.size()) + "\r\n\r\n" + body_);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QString url() const {
        return QString("http://127.0.0.1:%1/orva/pelorin_version.html").arg(server_.serverPort());
    }
    int requests = 0;

private:
    QTcpServer server_;
    int status_;
    QByteArray body_;
};

struct VersionCase {
    const char* name;
    int status;
    const char* page;
    const char* consoleLine;  // nullptr: no version line
    // Whether the version label is styled red.
    bool red;
};
}  // namespace

class VersionCases : public GuiTest, public ::testing::WithParamInterface<VersionCase> {};

// The window fetches the page during start, once. A readable version prints a console line, and
// the label turns red when it differs from the window's own version, whether newer or older.
TEST_P(VersionCases, LabelAndConsole) {
    const VersionCase& c = GetParam();
    PageServer server(c.status, c.page);
    open(server.url());
    EXPECT_EQ(server.requests, 1);
    if (c.consoleLine)
        EXPECT_TRUE(console().contains(c.consoleLine)) << console().toStdString();
    else
        EXPECT_FALSE(console().contains("version :"));
    EXPECT_EQ(w<QLabel>("version_label")->styleSheet() == "color: red", c.red);
}

// A page without the marker, with a short field, or with a 404 status prints no line and leaves
// the label plain, even when the marker is present.
INSTANTIATE_TEST_SUITE_P(
    Version, VersionCases,
    ::testing::Values(VersionCase{"newer", 200, "<html><body>Version = 0.5</body></html>", "version :  0.5\n", true},
                      VersionCase{"same", 200, "<p>Version = " PELORIN_VERSION " (stable)</p>", "version :  " PELORIN_VERSION "\n", false},
                      VersionCase{"older", 200, "Version = 0.3", "version :  0.3\n", true},
                      VersionCase{"no_marker", 200, "<html>nothing here</html>", nullptr, false},
                      VersionCase{"field_cut_short", 200, "Version = 1", nullptr, false},
                      VersionCase{"not_found", 404, "Version = 0.5", nullptr, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// The address comes from the ini key version_url; without it no request leaves the machine. The
// test server stands in as the network's proxy, so that it sees a request to any address.
struct IniVersionCase {
    const char* name;
    bool withKey;
    int requests;
    bool red;
};
class IniVersionCases : public GuiTest, public ::testing::WithParamInterface<IniVersionCase> {};

// With the test server as proxy, any request reaches it. No address is given in the options, so
// only the ini key decides. The request happens while the window is built, and the proxy is reset
// afterwards.
TEST_P(IniVersionCases, OnlyTheIniKeyTurnsTheNoticeOn) {
    const IniVersionCase& c = GetParam();
    PageServer server(200, "Version = 0.5");
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", QUrl(server.url()).port()));
    writeText(iniPath(), "working_dir: \"\"\nlang: Fr\n" +
                             (c.withKey ? "version_url: " + server.url().toStdString() + "\n" : std::string()));
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    o.versionTimeoutMs = 2000;
    window = std::make_unique<main_wnd_UI>(std::move(o));
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    EXPECT_EQ(server.requests, c.requests);
    EXPECT_EQ(w<QLabel>("version_label")->styleSheet() == "color: red", c.red);
    // Only the colour changes; the label text stays the window's own version.
    EXPECT_EQ(w<QLabel>("version_label")->text(), "Version : " PELORIN_VERSION);
}

INSTANTIATE_TEST_SUITE_P(Version, IniVersionCases,
                         ::testing::Values(IniVersionCase{"no_key_no_request", false, 0, false},
                                           IniVersionCase{"key_turns_it_on", true, 1, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(GuiTest, NoServerNoMessageAndPromptStart) {
    quint16 port;
    {
        // The probe takes a free port and closes at the end of the block, so a connection there is
        // refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }  // closed again: nothing listens there now
    // A refused connection ends the check at once: with a wait of ten minutes for a reply, a
    // start that waited for it would never end here.
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    o.versionUrl = QString("http://127.0.0.1:%1/orva/pelorin_version.html").arg(port);
    // A ten-minute limit: constructing the window returns here only because the refused connection
    // ends the check.
    o.versionTimeoutMs = 600000;
    window = std::make_unique<main_wnd_UI>(std::move(o));
    EXPECT_FALSE(console().contains("version :"));
    EXPECT_TRUE(w<QLabel>("version_label")->styleSheet().isEmpty());
}

TEST_F(GuiTest, SilentServerDelaysStartByTheTimeOutOnly) {
    QTcpServer silent;  // accepts the connection, never answers
    silent.listen(QHostAddress::LocalHost, 0);
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    o.versionUrl = QString("http://127.0.0.1:%1/orva/pelorin_version.html").arg(silent.serverPort());
    o.versionTimeoutMs = 300;
    // The start waits for the page until the time-out, then goes on: it asked (the server saw
    // the connection) and shows nothing.
    window = std::make_unique<main_wnd_UI>(std::move(o));
    // Either the connection is already pending or it is accepted now with no wait.
    EXPECT_TRUE(silent.hasPendingConnections() || silent.waitForNewConnection(0));
    EXPECT_FALSE(console().contains("version :"));
    EXPECT_TRUE(w<QLabel>("version_label")->styleSheet().isEmpty());
}

TEST_F(GuiTest, VersionAddressFromIniIsUsedAndKept) {
    PageServer server(200, "Version = 0.5");
    writeText(iniPath(), "working_dir: \"\"\nlang: Fr\nversion_url: " + server.url().toStdString() + "\n");
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    // The ini's address is requested once, and its newer version turns the label red.
    window = std::make_unique<main_wnd_UI>(std::move(o));  // no override: the ini's address
    EXPECT_EQ(server.requests, 1);
    EXPECT_EQ(w<QLabel>("version_label")->styleSheet(), "color: red");
    quit();
    EXPECT_NE(readFile(iniPath()).find("version_url"), std::string::npos);  // kept
}

// ---------------------------------------------------------------- guard, form

TEST_F(GuiTest, GuardPrintsHidesProgressBarAndWindowStaysUsable) {
    // guard().run catches the exception, prints "Erreur <name> : <message>" and returns false. It
    // hides the progress bar the handler showed, but not one that was already shown.
    open();
    auto* bar = w<QProgressBar>("stack_progress_bar");
    ASSERT_TRUE(bar->isHidden());
    auto* shownBefore = w<QProgressBar>("anim_progress_bar");
    shownBefore->show();
    const bool ok = window->guard().run("run_stack_clicked", [&] {
        bar->show();
        throw std::runtime_error("image 2 : taille différente");
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(shownBefore->isHidden());  // not the handler's: left as it was
    EXPECT_TRUE(console().contains("Erreur run_stack_clicked : image 2 : taille différente"));
    // After the error the window still handles a click.
    w<QPushButton>("lang_button")->click();  // still answers
    EXPECT_EQ(window->langue(), "En");
}

// The shared region is reset when the view that made the item removes it through clearOverlay.
TEST_F(GuiTest, SharedRegionForgetsAnItemItsViewDeleted) {
    open();
    auto* view = w<pel::ImageView>("proc_view");
    view->setImage(cv::Mat(10, 10, CV_8U, cv::Scalar(0)));
    window->state().myROI = view->addRectRoi(QRectF(1, 1, 4, 4), false, false);
    ASSERT_TRUE(window->state().myROI);
    view->clearOverlay();
    EXPECT_FALSE(window->state().myROI);
}

// A form path that does not exist makes the constructor print the open error through the print
// sink and throw FormError.
TEST_F(GuiTest, MissingFormPrintsAndFails) {
    std::string out;
    auto previous = pel::setPrintSink([&](std::string_view t) { out += t; });
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dir.path().string());
    o.formPath = QString::fromStdString(dir.file("pelorin.ui"));
    EXPECT_THROW(main_wnd_UI{std::move(o)}, pel::app::FormError);
    // The sink is restored before the check, so a failing test leaves printing as it was.
    pel::setPrintSink(std::move(previous));
    EXPECT_EQ(out, "Cannot open " + dir.file("pelorin.ui") + ": No such file or directory\n");
}

// Resource files are found beside the build, and the executable's directory is an absolute path.
TEST_F(GuiTest, ResourcesFoundBesideTheBuild) {
    EXPECT_TRUE(pel::file_exist(pel::resource_path("pelorin.ui").toStdString()));
    EXPECT_TRUE(pel::file_exist(pel::resource_path("pelorin_icon.png").toStdString()));
    EXPECT_TRUE(pel::file_exist(pel::resource_path("pelorin_EN.qm").toStdString()));
    EXPECT_TRUE(QFileInfo(pel::executable_dir()).isAbsolute());
}
