// The selection tab in the real window: listing a folder, ranking, browsing, the selection and
// its list files, flips, and no fault in any order of buttons.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/core.hpp>

#include "app/job.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "gui/gui_fixture.h"
#include "select/quality.h"
#include "select/select_list.h"
#include "select/select_tab.h"
#include "widgets/image_view.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

// A 600 x 600 16-bit scan of 16-pixel squares: the larger the contrast of the squares, the more
// the Laplacian of the centre window spreads, the sharper the scan ranks.
cv::Mat squares(int contrast, int seed) {
    cv::Mat m(600, 600, CV_16U);
    for (int r = 0; r < m.rows; ++r)
        for (int c = 0; c < m.cols; ++c)
            m.at<std::uint16_t>(r, c) =
                static_cast<std::uint16_t>(20000 + seed + (((r / 16 + c / 16) % 2) ? contrast : 0) + r % 7);
    return m;
}

QStringList rows(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class SelectTabTest : public GuiTest {
protected:
    void SetUp() override {
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        tabs->setCurrentWidget(w<QWidget>("tab_select"));
        scans = dir.path() / "scans";
        fs::create_directories(scans);
    }

    // Writes scans named <letter>_disk.png with the given contrasts; returns their indices.
    std::map<std::string, double> writeScans(const std::vector<std::pair<std::string, int>>& scansToWrite) {
        std::map<std::string, double> indices;
        int seed = 0;
        for (const auto& [name, contrast] : scansToWrite) {
            const std::string path = (scans / name).string();
            pel::write_image(path, squares(contrast, seed++));
            indices[name] = pel::img_variance(path);
        }
        return indices;
    }

    // A button, and the wait for the listing it may have started.
    void press(const char* button) { pressAndWait(button, tab().job()); }
    void waitForListing() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !tab().job()->isRunning(); }, 60000));
    }
    void choosePattern(const QString& pattern) {
        w<QComboBox>("select_pattern_combo")->setCurrentText(pattern);
        waitForListing();
    }

    void openDir(const fs::path& folder) {
        dialogs->answerFiles({QString::fromStdString(folder.string())});
        press("select_open_dir_btn");
    }

    pel::select::SelectTab& tab() { return *window->findChild<pel::select::SelectTab*>(); }
    QListWidget* files() { return w<QListWidget>("select_list_files"); }
    QListWidget* picked() { return w<QListWidget>("select_files_sel_list"); }
    QString refLabel() { return w<QLabel>("select_file_lbl")->text(); }
    QString curLabel() { return w<QLabel>("select_filesel_lbl")->text(); }
    pel::ImageView* refView() { return w<pel::ImageView>("select_image_view_ref"); }
    pel::ImageView* view() { return w<pel::ImageView>("select_image_view"); }

    // The scan a view shows, back in image orientation.
    static cv::Mat shown(pel::ImageView* v) { return v->image().clone(); }
    cv::Mat onDisk(const std::string& name) { return pel::read_image((scans / name).string()); }
    static bool same(const cv::Mat& a, const cv::Mat& b) {
        return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
    }

    // The widgets show exactly what the tab's state holds.
    void expectShowsState() {
        const pel::SelectState& s = tab().state();
        ASSERT_EQ(files()->count(), s.size());
        for (int i = 0; i < s.size(); ++i) EXPECT_EQ(files()->item(i)->text().toStdString(), s.names()[i]);
        EXPECT_EQ(files()->currentRow(), s.current());
        ASSERT_EQ(picked()->count(), static_cast<int>(s.selection().size()));
        if (s.empty()) return;
        EXPECT_EQ(refLabel().toStdString(), s.label(s.reference()));
        EXPECT_EQ(curLabel().toStdString(), s.label(s.current()));
        EXPECT_TRUE(same(shown(refView()), onDisk(s.referenceName())));
        EXPECT_TRUE(same(shown(view()), onDisk(s.currentName())));
    }

    fs::path scans;
};

TEST_F(SelectTabTest, StartsWithTheDiskPatternAndEmptyLists) {
    auto* combo = w<QComboBox>("select_pattern_combo");
    ASSERT_EQ(combo->count(), 7);
    EXPECT_EQ(combo->itemText(0), "*_disk.png");
    EXPECT_EQ(combo->itemText(5), "*.png");
    EXPECT_EQ(combo->itemText(6), "*.tif");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(tab().select_pattern(), "*_disk.png");
    EXPECT_EQ(files()->count(), 0);
    EXPECT_FALSE(view()->hasImage());
    // Every button on an empty tab: nothing happens, nothing is printed.
    const QString before = console();
    for (const char* b : {"select_next_btn", "select_prev_btn", "select_ref_btn", "select_remove_btn",
                          "select_order_files_byiqm_btn", "select_order_files_byname_btn", "select_log_btn",
                          "select_new_base_list", "select_clear_sel_btn", "select_flip_hb_btn", "select_flip_dg_btn"})
        press(b);
    EXPECT_EQ(console(), before);
    EXPECT_EQ(files()->count(), 0);
}

// The whole walk a user makes: list, rank, pick, remove, new base list, save and reopen.
TEST_F(SelectTabTest, ListRankPickRemoveNewBaseSaveAndReopen) {
    auto idx = writeScans({{"c_disk.png", 1000}, {"a_disk.png", 3000}, {"e_disk.png", 0}, {"b_disk.png", 8000},
                           {"d_disk.png", 500}});
    std::ofstream((scans / "f_disk.png").string()) << "not a picture";  // no index: -1, ranked last
    idx["f_disk.png"] = -1;
    pel::write_image((scans / "a_clahe.png").string(), squares(100, 0));  // another pattern
    ASSERT_GT(idx["b_disk.png"], idx["a_disk.png"]);
    ASSERT_GT(idx["a_disk.png"], idx["c_disk.png"]);
    ASSERT_GT(idx["c_disk.png"], idx["d_disk.png"]);
    ASSERT_GT(idx["d_disk.png"], idx["e_disk.png"]);
    auto label = [&](const std::string& n) { return QString::fromStdString(n + " " + pel::quality_text(idx[n])); };

    // List: names sorted, scan 0 for reference, scan 1 under examination.
    openDir(scans);
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, "directory");
    EXPECT_EQ(dialogs->calls[0].title, "Sélection répertoire");
    EXPECT_EQ(window->state().working_dir, scans.string());
    EXPECT_EQ(w<QLabel>("select_dir_lbl")->text().toStdString(), scans.string());
    EXPECT_EQ(rows(files()), QStringList({"a_disk.png", "b_disk.png", "c_disk.png", "d_disk.png", "e_disk.png", "f_disk.png"}));
    EXPECT_EQ(refLabel(), label("a_disk.png"));
    EXPECT_EQ(curLabel(), label("b_disk.png"));
    EXPECT_EQ(files()->currentRow(), 1);
    EXPECT_TRUE(files()->item(1)->isSelected());
    expectShowsState();

    // Rank: best first, the unreadable scan last.
    press("select_order_files_byiqm_btn");
    EXPECT_EQ(rows(files()), QStringList({"b_disk.png", "a_disk.png", "c_disk.png", "d_disk.png", "e_disk.png", "f_disk.png"}));
    EXPECT_EQ(refLabel(), label("b_disk.png"));
    EXPECT_EQ(curLabel(), label("a_disk.png"));
    expectShowsState();

    // The two views move together.
    view()->setRange(QRectF(100, 120, 50, 40));
    EXPECT_NEAR(refView()->viewRange().center().x(), view()->viewRange().center().x(), 1e-6);
    EXPECT_NEAR(refView()->viewRange().center().y(), view()->viewRange().center().y(), 1e-6);

    // Pick a, then c; picking a again adds nothing.
    press("select_log_btn");
    press("select_next_btn");
    press("select_log_btn");
    press("select_prev_btn");
    press("select_log_btn");
    EXPECT_EQ(rows(picked()), QStringList({"a_disk.png", "c_disk.png"}));

    // A click in the picked list brings that scan under examination.
    QListWidgetItem* cItem = picked()->item(1);
    QTest::mouseClick(picked()->viewport(), Qt::LeftButton, {}, picked()->visualItemRect(cItem).center());
    EXPECT_EQ(curLabel(), label("c_disk.png"));
    EXPECT_EQ(files()->currentRow(), 2);
    // A click in the file list too.
    QListWidgetItem* dItem = files()->item(3);
    QTest::mouseClick(files()->viewport(), Qt::LeftButton, {}, files()->visualItemRect(dItem).center());
    EXPECT_EQ(curLabel(), label("d_disk.png"));
    expectShowsState();

    // Remove d: e follows it under examination; the file stays.
    press("select_remove_btn");
    EXPECT_EQ(rows(files()), QStringList({"b_disk.png", "a_disk.png", "c_disk.png", "e_disk.png", "f_disk.png"}));
    EXPECT_EQ(curLabel(), label("e_disk.png"));
    EXPECT_TRUE(fs::exists(scans / "d_disk.png"));
    expectShowsState();
    // Remove the last scan: the new last one is shown.
    press("select_next_btn");
    EXPECT_EQ(curLabel(), label("f_disk.png"));
    EXPECT_FALSE(view()->hasImage());  // the broken scan cannot be shown
    press("select_remove_btn");
    EXPECT_EQ(curLabel(), label("e_disk.png"));
    EXPECT_EQ(files()->currentRow(), 3);
    expectShowsState();
    // Remove the reference: the following scan takes its place in both views.
    press("select_prev_btn");
    press("select_prev_btn");
    press("select_prev_btn");
    EXPECT_EQ(files()->currentRow(), 0);
    press("select_remove_btn");
    EXPECT_EQ(refLabel(), label("a_disk.png"));
    EXPECT_EQ(curLabel(), label("a_disk.png"));
    expectShowsState();

    // New base list: the picked names, indices as before.
    press("select_new_base_list");
    EXPECT_EQ(rows(files()), QStringList({"a_disk.png", "c_disk.png"}));
    EXPECT_EQ(refLabel(), label("a_disk.png"));
    EXPECT_EQ(curLabel(), label("c_disk.png"));
    EXPECT_EQ(rows(picked()), QStringList({"a_disk.png", "c_disk.png"}));
    expectShowsState();

    // Save: one name per line in t<seconds>_sel.txt of the working directory.
    press("select_saveas_sel_list_btn");
    std::vector<fs::path> lists;
    for (const auto& e : fs::directory_iterator(scans))
        if (pel::matches_pattern(e.path().filename().string(), "t*_sel.txt")) lists.push_back(e.path());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(readFile(lists[0].string()), "a_disk.png\nc_disk.png\n");
    EXPECT_TRUE(window->statusBar()->currentMessage().contains(QString::fromStdString(lists[0].filename().string())));

    // Clear keeps the names from being picked twice since the folder was opened.
    press("select_clear_sel_btn");
    EXPECT_EQ(picked()->count(), 0);
    press("select_log_btn");
    EXPECT_EQ(picked()->count(), 0);

    // Reopen the list from elsewhere: its folder becomes the working directory.
    window->state().working_dir = dir.path().string();
    dialogs->answerFiles({QString::fromStdString(lists[0].string())});
    press("select_open_sel_list_btn");
    const auto& call = dialogs->calls.back();
    EXPECT_EQ(call.kind, "openFile");
    EXPECT_EQ(call.title, "Ouvrir une liste de fichier");
    EXPECT_EQ(call.filters, "Fichiers liste (t*_sel.txt)");
    EXPECT_EQ(call.dir.toStdString(), dir.path().string());
    EXPECT_EQ(window->state().working_dir, scans.string());
    EXPECT_EQ(rows(files()), QStringList({"a_disk.png", "c_disk.png"}));
    EXPECT_EQ(refLabel(), label("a_disk.png"));
    EXPECT_EQ(curLabel(), label("c_disk.png"));
    expectShowsState();

    // Sort by name lists the folder again; the picked names would stay.
    press("select_order_files_byname_btn");
    EXPECT_EQ(files()->count(), 6);
}

TEST_F(SelectTabTest, PatternsListTheirOwnScansAndCancelledDialogsStop) {
    writeScans({{"a_disk.png", 1000}, {"a_clahe.png", 2000}, {"b_clahe.png", 3000}});
    openDir(scans);
    EXPECT_EQ(rows(files()), QStringList({"a_disk.png"}));
    // One scan: shown in both views, and buttons that need a second do nothing.
    EXPECT_EQ(refLabel(), curLabel());
    for (const char* b : {"select_next_btn", "select_prev_btn", "select_ref_btn", "select_order_files_byiqm_btn"})
        press(b);
    expectShowsState();
    press("select_log_btn");
    EXPECT_EQ(rows(picked()), QStringList({"a_disk.png"}));
    press("select_order_files_byname_btn");  // listing again keeps what was picked
    EXPECT_EQ(rows(files()), QStringList({"a_disk.png"}));
    EXPECT_EQ(rows(picked()), QStringList({"a_disk.png"}));

    choosePattern("*_clahe.png");
    EXPECT_EQ(tab().select_pattern(), "*_clahe.png");
    EXPECT_EQ(rows(files()), QStringList({"a_clahe.png", "b_clahe.png"}));
    EXPECT_EQ(picked()->count(), 0);  // a new pattern starts an empty selection
    expectShowsState();

    // A folder without a match: empty lists, the views keep their pictures.
    const fs::path empty = dir.path() / "empty";
    fs::create_directories(empty);
    openDir(empty);
    EXPECT_EQ(files()->count(), 0);
    EXPECT_TRUE(view()->hasImage());
    EXPECT_EQ(window->state().working_dir, empty.string());

    // Cancelled dialogs change no folder.
    dialogs->answerCancel();
    press("select_open_dir_btn");
    dialogs->answerCancel();
    press("select_open_sel_list_btn");
    EXPECT_EQ(window->state().working_dir, empty.string());
}

TEST_F(SelectTabTest, FlipsAreWrittenBackToTheFile) {
    writeScans({{"a_disk.png", 1000}, {"b_disk.png", 2000}});
    const cv::Mat original = onDisk("b_disk.png");
    openDir(scans);
    ASSERT_EQ(curLabel().left(10), "b_disk.png");

    press("select_flip_hb_btn");
    cv::Mat expected;
    cv::flip(original, expected, 0);
    EXPECT_TRUE(same(onDisk("b_disk.png"), expected));
    EXPECT_TRUE(same(shown(view()), expected));
    EXPECT_TRUE(console().contains(QString::fromStdString((scans / "b_disk.png").string()) + " enregistré"));

    press("select_flip_dg_btn");
    cv::flip(original, expected, -1);
    EXPECT_TRUE(same(onDisk("b_disk.png"), expected));
    EXPECT_TRUE(same(shown(view()), expected));

    // The scan under examination made the reference: both views show it turned.
    press("select_ref_btn");
    press("select_flip_dg_btn");
    cv::flip(original, expected, 0);
    EXPECT_TRUE(same(shown(refView()), expected));
    EXPECT_TRUE(same(shown(view()), expected));
    press("select_flip_hb_btn");
    EXPECT_TRUE(same(onDisk("b_disk.png"), original));
    EXPECT_TRUE(same(shown(refView()), original));
    EXPECT_TRUE(same(onDisk("a_disk.png"), squares(1000, 0)));  // the reference is not touched

    // A list file naming a missing scan: listed with -1, nothing shown for it, no fault.
    const std::string list = (scans / "t5_sel.txt").string();
    std::ofstream(list) << "a_disk.png\ngone_disk.png\n";
    dialogs->answerFiles({QString::fromStdString(list)});
    press("select_open_sel_list_btn");
    EXPECT_EQ(curLabel(), "gone_disk.png -1");
    EXPECT_FALSE(view()->hasImage());
    const QString before = console();
    press("select_flip_hb_btn");  // the missing file cannot be flipped: one error line
    EXPECT_GT(console().size(), before.size());
    EXPECT_FALSE(fs::exists(scans / "gone_disk.png"));
}

// The list keeps the folder it was listed from when another tab opens a file elsewhere (the
// working directory moves there): browsing shows this list's scans, a flip turns this list's
// file, the selection is saved beside its scans and a new pattern lists this folder again.
TEST_F(SelectTabTest, ListKeepsItsFolderWhenAnotherTabOpensAFileElsewhere) {
    writeScans({{"a_disk.png", 1000}, {"b_disk.png", 3000}, {"c_disk.png", 2000}, {"a_clahe.png", 500}});
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    for (const char* n : {"a_disk.png", "b_disk.png", "c_disk.png"})
        pel::write_image((other / n).string(), squares(4000, 77));  // same names, other pictures
    openDir(scans);

    auto* tabs = w<QTabWidget>("tab_main");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Traitements") tabs->setCurrentIndex(i);
    dialogs->answerFiles({QString::fromStdString((other / "a_disk.png").string())});
    press("proc_open_btn");
    ASSERT_EQ(window->state().working_dir, other.string());
    tabs->setCurrentWidget(w<QWidget>("tab_select"));
    EXPECT_EQ(w<QLabel>("select_dir_lbl")->text().toStdString(), scans.string());

    press("select_next_btn");
    EXPECT_TRUE(same(shown(view()), onDisk("c_disk.png")));
    press("select_prev_btn");
    EXPECT_TRUE(same(shown(view()), onDisk("b_disk.png")));
    const std::string otherB = readFile((other / "b_disk.png").string());
    press("select_flip_hb_btn");
    cv::Mat flipped;
    cv::flip(squares(3000, 1), flipped, 0);
    EXPECT_TRUE(same(onDisk("b_disk.png"), flipped));
    EXPECT_EQ(readFile((other / "b_disk.png").string()), otherB);

    press("select_log_btn");
    press("select_saveas_sel_list_btn");
    std::vector<fs::path> lists;
    for (const auto& e : fs::directory_iterator(scans))
        if (pel::matches_pattern(e.path().filename().string(), "t*_sel.txt")) lists.push_back(e.path());
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(readFile(lists[0].string()), "b_disk.png\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 3);

    choosePattern("*_clahe.png");
    EXPECT_EQ(rows(files()), QStringList({"a_clahe.png"}));
    expectShowsState();
}

// Short sequences of buttons on lists of 0 to 3 scans: the widgets always show the state,
// which always stays inside the list.
TEST_F(SelectTabTest, AnyButtonOrderKeepsWidgetsAndStateTogether) {
    writeScans({{"a_disk.png", 1000}, {"b_disk.png", 4000}, {"c_disk.png", 2000}});
    const std::map<char, const char*> buttons{
        {'n', "select_next_btn"},     {'p', "select_prev_btn"},          {'r', "select_ref_btn"},
        {'a', "select_log_btn"},      {'x', "select_remove_btn"},        {'s', "select_order_files_byiqm_btn"},
        {'c', "select_clear_sel_btn"}, {'b', "select_new_base_list"},    {'N', "select_order_files_byname_btn"}};
    const char* sequences[] = {"xxxxx", "nnnxxpxx", "rnxxx", "axbxxb", "snrxpx", "anaNbxx", "ppnnrxanxb", "sxsxsx",
                               "nabcbnx"};
    for (int length = 0; length <= 3; ++length) {
        const fs::path folder = dir.path() / ("list" + std::to_string(length));
        fs::create_directories(folder);
        for (int i = 0; i < length; ++i) {
            const std::string n = std::string(1, static_cast<char>('a' + i)) + "_disk.png";
            fs::copy_file(scans / n, folder / n);
        }
        for (const char* seq : sequences) {
            SCOPED_TRACE(std::to_string(length) + " scans, " + seq);
            openDir(folder);
            scans = folder;
            for (const char* k = seq; *k; ++k) {
                press(buttons.at(*k));
                expectShowsState();
                const pel::SelectState& s = tab().state();
                EXPECT_LE(s.size(), length);
                if (!s.empty()) {
                    EXPECT_TRUE(view()->hasImage());
                    EXPECT_TRUE(refView()->hasImage());
                }
            }
            scans = dir.path() / "scans";
        }
    }
    EXPECT_FALSE(console().contains("Erreur"));
}

// The indices are measured by the tab's job: the window keeps serving its events (the status bar
// counts, the lists cannot be changed meanwhile), and cancelling the progress dialog half-way
// stops it, leaving the tab as a cancelled listing: nothing listed, one line said.
TEST_F(SelectTabTest, MeasuringRunsAsAJobAndStopsHalfWay) {
    // Many noisy scans: the listing is still going when the first count shows.
    constexpr int kScans = 40;
    for (int i = 0; i < kScans; ++i) {
        cv::Mat noise(1000, 1000, CV_16U);
        cv::randu(noise, 0, 60000);
        pel::write_image((scans / ("s" + std::to_string(i) + "_disk.png")).string(), noise);
    }
    pel::app::TabJob* job = tab().job();
    QString status;
    bool inputsOff = false;
    // Cancelled as soon as the status bar counts the first scan.
    const auto c = QObject::connect(window->statusBar(), &QStatusBar::messageChanged, window.get(), [&](const QString& m) {
        if (!status.isEmpty() || m.isEmpty()) return;
        status = m;
        inputsOff = !w<QPushButton>("select_open_dir_btn")->isEnabled() && !files()->isEnabled();
        auto* progress = window->findChild<QProgressDialog*>();
        ASSERT_NE(progress, nullptr);
        auto* cancel = progress->findChild<QPushButton*>();  // its one button, as the user presses it
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    });
    dialogs->answerFiles({QString::fromStdString(scans.string())});
    w<QPushButton>("select_open_dir_btn")->click();
    EXPECT_TRUE(job->isRunning());  // the handler returned at once
    waitForListing();
    QObject::disconnect(c);
    const auto counted = QRegularExpression("^Indices de qualité ([0-9]+) / 40$").match(status);
    ASSERT_TRUE(counted.hasMatch()) << status.toStdString();
    EXPECT_LT(counted.captured(1).toInt(), kScans);
    EXPECT_TRUE(inputsOff);
    EXPECT_EQ(files()->count(), 0);
    EXPECT_TRUE(files()->isEnabled());
    EXPECT_TRUE(console().endsWith("Calcul des indices de qualité interrompu\n"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return window->findChild<QProgressDialog*>() == nullptr; }, 5000));
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());

    openDir(scans);
    EXPECT_EQ(files()->count(), kScans);
    expectShowsState();
}
