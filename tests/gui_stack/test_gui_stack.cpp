// The stacking tab through the real window: opening a series, showing, removing and flipping
// images, selection lists, and runs of the stack.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "stack/stack_tab.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "app/job.h"
#include "demo/demo_data.h"
#include "gui/gui_fixture.h"
#include "widgets/image_view.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

// A bright textured image: every 32-pixel patch lies above the stacking threshold.
cv::Mat textured(cv::Size size, int seed) {
    cv::Mat noise(size, CV_32F);
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(), 1.5);
    cv::normalize(noise, noise, 5000, 50000, cv::NORM_MINMAX);
    cv::Mat out;
    noise.convertTo(out, CV_16U);
    return out;
}

// The image moved by (dx, dy) pixels, borders repeated.
cv::Mat shifted(const cv::Mat& image, double dx, double dy) {
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::Mat out;
    cv::warpAffine(image, out, m, image.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    return out;
}

// (a + b) / 2 truncated, as the stack's mean of two 16-bit images.
cv::Mat halfSum(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat out(a.size(), CV_16U);
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x)
            out.at<std::uint16_t>(y, x) =
                static_cast<std::uint16_t>((a.at<std::uint16_t>(y, x) + b.at<std::uint16_t>(y, x)) / 2);
    return out;
}

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

QStringList qpaths(const std::vector<std::string>& paths) {
    QStringList out;
    for (const auto& p : paths) out << QString::fromStdString(p);
    return out;
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int r = 0; r < list->count(); ++r) out << list->item(r)->text();
    return out;
}

std::vector<std::string> selectionLists(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string n = e.path().filename().string();
        if (n.size() > 9 && n[0] == 't' && n.ends_with("_sel.txt")) out.push_back(e.path().string());
    }
    return out;
}

}  // namespace

class StackTabTest : public GuiTest {
protected:
    void SetUp() override {
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        tabs->setCurrentWidget(w<QWidget>("tab_stack"));
        thumbs = w<QListWidget>("stack_img_list_view");
        names = w<QListWidget>("stack_list");
        results = w<QListWidget>("stack_list_result");
        view = w<pel::ImageView>("stack_image_view");
        bar = w<QProgressBar>("stack_progress_bar");
        images = dir.path() / "images";
        fs::create_directories(images);
    }
    std::string image(const std::string& name, const cv::Mat& data) {
        const std::string p = (images / name).string();
        pel::write_image(p, data);
        return p;
    }
    void click(const char* button) { press(button); }
    // Two scans of `a` (the second moved by a pixel) with the first one's ORVA log, opened in the
    // tab; their paths.
    std::pair<std::string, std::string> openTwoScans(const cv::Mat& a) {
        const std::string fa = image("_sun_091521_disk.png", a);
        const std::string fb = image("_sun_091624_disk.png", shifted(a, 1.0, 0.0));
        pel::demo::write_orva_log((images / "_sun_091521_log.txt").string(), "sun_091521.ser", 50, 60, 30, 0, 119, 0,
                                  99, "2026-06-14T09:15:21.000");
        dialogs->answerFiles(qpaths({fa, fb}));
        click("stack_img_list_open");
        waitForJobs();
        return {fa, fb};
    }
    // The run button, and the wait for the run's job to end.
    void run() {
        click("run_app_btn");
        waitForRun();
    }
    void waitForRun() {
        auto* job = w<pel::app::TabJob>("stack_job");
        ASSERT_NE(job, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([job] { return !job->isRunning(); }, 120000));
    }
    // A user's click on a row of a list.
    void clickRow(QListWidget* list, int row) {
        list->scrollToItem(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }
    std::vector<std::string>& files() { return window->findChild<pel::stack::StackTab*>()->file_list().paths; }
    // The picture the view shows, in image orientation.
    cv::Mat shown() const { return view->image().clone(); }

    QListWidget* thumbs = nullptr;
    QListWidget* names = nullptr;
    QListWidget* results = nullptr;
    pel::ImageView* view = nullptr;
    QProgressBar* bar = nullptr;
    fs::path images;
};

TEST_F(StackTabTest, OpenShowRemoveFlipAndCancel) {
    const cv::Mat a = textured({48, 32}, 1), b = textured({48, 32}, 2), c = textured({48, 32}, 3);
    cv::Mat colour(32, 48, CV_8UC3, cv::Scalar(10, 20, 30));
    const std::vector<std::string> paths{image("_a_disk.png", a), image("_b_disk.png", b),
                                         image("_k_disk.png", colour), image("_c_disk.png", c)};
    const QString disk = "Fichiers disk png (*_disk.png)";
    dialogs->answerFiles(qpaths(paths), disk);
    click("stack_img_list_open");
    waitForJobs();

    // The dialog: its title, filters, folder; the filter chosen is kept and preselected next time.
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, "openFiles");
    EXPECT_EQ(dialogs->calls[0].title, "Sélectionner Images");
    EXPECT_EQ(dialogs->calls[0].filters,
              "Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers clahe png (*_clahe.png);;"
              "Fichiers jpeg (*.jpg *.jpeg);;Fichiers tiff (*.tif *.tiff)");
    EXPECT_EQ(window->state().pattern, disk);

    // The colour image is reported and left out; thumbnails, names and files stay aligned.
    EXPECT_TRUE(console().contains(QString::fromStdString("Error " + paths[2] + " : Image couleur")));
    const std::vector<std::string> kept{paths[0], paths[1], paths[3]};
    EXPECT_EQ(files(), kept);
    EXPECT_EQ(texts(names), QStringList({"_a_disk.png", "_b_disk.png", "_c_disk.png"}));
    EXPECT_EQ(texts(thumbs), texts(names));
    EXPECT_FALSE(thumbs->item(0)->icon().isNull());
    EXPECT_EQ(window->state().working_dir, images.string());
    EXPECT_EQ(w<QLabel>("stack_dir_lbl")->text().toStdString(), images.string());
    // The first image is shown and current in both lists.
    EXPECT_EQ(thumbs->currentRow(), 0);
    EXPECT_EQ(names->currentRow(), 0);
    EXPECT_TRUE(same(shown(), a));

    // A cancelled dialog changes nothing.
    dialogs->answerCancel();
    click("stack_img_list_open");
    waitForJobs();
    ASSERT_EQ(dialogs->calls.size(), 2u);
    EXPECT_EQ(dialogs->calls[1].selectedFilter, disk);
    EXPECT_EQ(files(), kept);
    EXPECT_EQ(texts(names).size(), 3);
    EXPECT_EQ(thumbs->count(), 3);
    EXPECT_TRUE(same(shown(), a));
    EXPECT_EQ(window->state().pattern, disk);

    // Choosing a name shows its file and moves the thumbnails along; the histogram hides.
    clickRow(names, 2);
    EXPECT_EQ(thumbs->currentRow(), 2);
    EXPECT_TRUE(same(shown(), c));
    EXPECT_FALSE(view->isHistogramVisible());
    // Choosing a thumbnail shows its file with the histogram and moves the names along.
    clickRow(thumbs, 1);
    EXPECT_EQ(names->currentRow(), 1);
    EXPECT_TRUE(same(shown(), b));
    EXPECT_TRUE(view->isHistogramVisible());

    // The pointer readout reads the image shown, counted from 1.
    window->on_mouse_move(QPointF(5.5, 7.5));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QString("x : 6 , y : 8 , I : %1").arg(b.at<std::uint16_t>(7, 5)));

    // Flips write the file over and show it; twice restores the file.
    click("stack_flip_hb_btn");
    cv::Mat flipped;
    cv::flip(b, flipped, 0);
    EXPECT_TRUE(same(pel::read_image(paths[1]), flipped));
    EXPECT_TRUE(same(shown(), flipped));
    EXPECT_TRUE(console().contains(QString::fromStdString(paths[1] + " enregistré")));
    click("stack_flip_hb_btn");
    EXPECT_TRUE(same(pel::read_image(paths[1]), b));
    click("stack_flip_dg_btn");
    cv::flip(b, flipped, 1);
    EXPECT_TRUE(same(pel::read_image(paths[1]), flipped));
    EXPECT_TRUE(same(shown(), flipped));
    click("stack_flip_dg_btn");
    EXPECT_TRUE(same(pel::read_image(paths[1]), b));

    // Removing the current entry takes it out of all three; the entry now current is shown.
    click("stack_remove_btn");
    EXPECT_EQ(files(), std::vector<std::string>({paths[0], paths[3]}));
    EXPECT_EQ(texts(names), QStringList({"_a_disk.png", "_c_disk.png"}));
    EXPECT_EQ(texts(thumbs), texts(names));
    const int now = thumbs->currentRow();
    ASSERT_GE(now, 0);
    EXPECT_TRUE(same(shown(), now == 0 ? a : c));
    EXPECT_TRUE(fs::exists(paths[1]));  // the file itself stays
    // Removing everything leaves no current row and an empty view.
    clickRow(names, 0);
    click("stack_remove_btn");
    clickRow(names, 0);
    click("stack_remove_btn");
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(names->count(), 0);
    EXPECT_EQ(thumbs->count(), 0);
    EXPECT_EQ(thumbs->currentRow(), -1);
    EXPECT_FALSE(view->hasImage());
    // With nothing left, the buttons do nothing.
    click("stack_remove_btn");
    click("stack_flip_hb_btn");
    run();
    EXPECT_EQ(results->count(), 0);
    EXPECT_FALSE(console().contains("Erreur"));
}

TEST_F(StackTabTest, FolderLabelFollowsTheWorkingFolder) {
    window->state().working_dir = images.string();  // moved by another tab
    auto* tabs = w<QTabWidget>("tab_main");
    tabs->setCurrentWidget(w<QWidget>("tab_select"));
    tabs->setCurrentWidget(w<QWidget>("tab_stack"));
    EXPECT_EQ(w<QLabel>("stack_dir_lbl")->text().toStdString(), images.string());
}

TEST_F(StackTabTest, SelectionListSavedAndOpenedAgain) {
    const std::vector<std::string> paths{image("_a_disk.png", textured({40, 40}, 4)),
                                         image("_b_disk.png", textured({40, 40}, 5)),
                                         image("_c_disk.png", textured({40, 40}, 6))};
    dialogs->answerFiles(qpaths(paths));
    click("stack_img_list_open");
    waitForJobs();
    clickRow(names, 1);
    click("stack_remove_btn");
    click("stack_save_list_btn");
    auto lists = selectionLists(images);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(readFile(lists[0]), "_a_disk.png\n_c_disk.png\n");
    EXPECT_TRUE(fs::path(lists[0]).filename().string().starts_with("t"));

    // Another series from another folder, then the list: its folder becomes the working folder
    // and its names replace everything of the other series.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    const std::string elsewhere = (other / "_z_disk.png").string();
    pel::write_image(elsewhere, textured({40, 40}, 7));
    dialogs->answerFiles({QString::fromStdString(elsewhere)});
    click("stack_img_list_open");
    waitForJobs();
    EXPECT_EQ(window->state().working_dir, other.string());

    // A cancelled list dialog leaves the folder and the series alone.
    dialogs->answerCancel();
    click("stack_open_sel_list_btn");
    waitForJobs();
    EXPECT_EQ(dialogs->calls.back().title, "Ouvrir une liste de fichier");
    EXPECT_EQ(dialogs->calls.back().filters, "Fichiers liste (t*_sel.txt)");
    EXPECT_EQ(dialogs->calls.back().dir.toStdString(), other.string());
    EXPECT_EQ(window->state().working_dir, other.string());
    EXPECT_EQ(w<QLabel>("stack_dir_lbl")->text().toStdString(), other.string());
    EXPECT_EQ(files(), std::vector<std::string>{elsewhere});

    dialogs->answerFiles({QString::fromStdString(lists[0])});
    click("stack_open_sel_list_btn");
    waitForJobs();
    EXPECT_EQ(window->state().working_dir, images.string());
    EXPECT_EQ(w<QLabel>("stack_dir_lbl")->text().toStdString(), images.string());
    EXPECT_EQ(files(), std::vector<std::string>({paths[0], paths[2]}));
    EXPECT_EQ(texts(names), QStringList({"_a_disk.png", "_c_disk.png"}));
    EXPECT_EQ(texts(thumbs), texts(names));
    EXPECT_EQ(thumbs->currentRow(), 0);
    EXPECT_TRUE(same(shown(), pel::read_image(paths[0])));

    // A list naming a missing file: reported and dropped, the rest stays aligned.
    const std::string withMissing = images.string() + "/t1700000000_sel.txt";
    {
        std::ofstream out(withMissing);
        out << "_a_disk.png\r\n_gone_disk.png\r\n_b_disk.png\r\n";
    }
    dialogs->answerFiles({QString::fromStdString(withMissing)});
    click("stack_open_sel_list_btn");
    waitForJobs();
    EXPECT_TRUE(console().contains(QString::fromStdString("Error " + images.string() + "/_gone_disk.png")));
    EXPECT_EQ(files(), std::vector<std::string>({paths[0], paths[1]}));
    EXPECT_EQ(texts(names), QStringList({"_a_disk.png", "_b_disk.png"}));
    EXPECT_EQ(texts(thumbs), texts(names));

    // Mixed extensions: the names are listed, no thumbnails.
    const std::string fits = images.string() + "/_f_disk.fits";
    pel::save_fits_image(fits, textured({40, 40}, 8));
    const std::string mixed = images.string() + "/t1700000001_sel.txt";
    {
        std::ofstream out(mixed);
        out << "_a_disk.png\n_f_disk.fits\n";
    }
    dialogs->answerFiles({QString::fromStdString(mixed)});
    click("stack_open_sel_list_btn");
    waitForJobs();
    EXPECT_EQ(texts(names), QStringList({"_a_disk.png", "_f_disk.fits"}));
    EXPECT_EQ(thumbs->count(), 0);
    EXPECT_TRUE(console().contains("extension inconsistent"));

    // A FITS series: thumbnails, and FITS files (the bottom row stored first) shown the right
    // way up; a flip turns the view only, never the file.
    const cv::Mat g = textured({40, 30}, 9);
    cv::Mat stored;
    cv::flip(g, stored, 0);
    pel::save_fits_image(images.string() + "/_g_disk.fits", stored);
    const std::string fitsList = images.string() + "/t1700000002_sel.txt";
    {
        std::ofstream out(fitsList);
        out << "_f_disk.fits\n_g_disk.fits\n";
    }
    dialogs->answerFiles({QString::fromStdString(fitsList)});
    click("stack_open_sel_list_btn");
    waitForJobs();
    EXPECT_EQ(texts(thumbs), QStringList({"_f_disk.fits", "_g_disk.fits"}));
    EXPECT_FALSE(thumbs->item(1)->icon().isNull());
    clickRow(thumbs, 1);
    EXPECT_TRUE(same(shown(), g));
    const std::string before = readFile(images.string() + "/_g_disk.fits");
    click("stack_flip_hb_btn");
    cv::Mat flipped;
    cv::flip(g, flipped, 0);
    EXPECT_TRUE(same(shown(), flipped));
    EXPECT_EQ(readFile(images.string() + "/_g_disk.fits"), before);
    EXPECT_FALSE(console().contains("Erreur"));
}

TEST_F(StackTabTest, RunWithCompanionsListsAndShowsTheResults) {
    // Two scans of one textured disk, the second moved by a pixel, with their contrast companions
    // and ORVA's log of the first scan.
    const cv::Mat a = textured({120, 100}, 11);
    const cv::Mat b = shifted(a, 1.0, -1.0);
    const std::string fa = image("_sun_091521_disk.png", a);
    const std::string fb = image("_sun_091624_disk.png", b);
    image("_sun_091521_clahe.png", a / 2);
    image("_sun_091624_clahe.png", b / 2);
    pel::demo::write_orva_log((images / "_sun_091521_log.txt").string(), "sun_091521.ser", 50, 60, 30, 0, 119, 0,
                              99, "2026-06-14T09:15:21.000");
    dialogs->answerFiles(qpaths({fa, fb}));
    click("stack_img_list_open");
    waitForJobs();

    w<QComboBox>("stack_second_combo")->setCurrentText("Clahe");
    w<QRadioButton>("stack_sharplow_radio")->setChecked(true);
    w<QCheckBox>("stack_noalign_checkbox")->setChecked(false);
    window->state().sharp_level = 3;
    // The bar shows while the run goes, with one step per image of the series, and its Stop
    // button beside it. Meanwhile the run button is off (a second click cannot start it again).
    int shownSteps = 0;
    bool buttonOff = true, stopShown = true;
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int) {
        if (bar->isVisible() && bar->maximum() == 2) ++shownSteps;
        buttonOff = buttonOff && !w<QPushButton>("run_app_btn")->isEnabled();
        stopShown = stopShown && w<QPushButton>("stack_stop_btn")->isVisible();
    });
    run();

    const std::string root = "_sun_091521_disk-sun_091624_disk";
    EXPECT_EQ(texts(results), QStringList({"_sun_091521_disk.png", QString::fromStdString(root + "_stack.png"),
                                           QString::fromStdString(root + "_stack_protus.png"),
                                           QString::fromStdString(root + "_stack_sharp.png"),
                                           "_sun_091521_clahe.png",
                                           QString::fromStdString(root + "_stack_second.png"),
                                           QString::fromStdString(root + "_stack_second_sharp.png")}));
    EXPECT_EQ(results->currentRow(), results->count() - 1);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_GE(shownSteps, 1);
    EXPECT_TRUE(buttonOff);
    EXPECT_TRUE(stopShown);
    EXPECT_TRUE(w<QPushButton>("run_app_btn")->isEnabled());
    EXPECT_TRUE(w<QPushButton>("stack_stop_btn")->isHidden());
    EXPECT_EQ(window->state().sharp_level, 1);
    for (const char* st : {"st_sun_091521_disk.png", "st_sun_091624_disk.png", "st_sun_091521_clahe.png",
                           "st_sun_091624_clahe.png"})
        EXPECT_TRUE(fs::exists(images / st)) << st;
    const QString log = console();
    EXPECT_TRUE(log.contains("start dedistord..."));
    EXPECT_TRUE(log.contains("_sun_091624_disk.png deformed"));
    EXPECT_FALSE(log.contains("Erreur"));

    // The view shows the last FITS result as its PNG twin, with the histogram; the readout
    // reads it.
    const cv::Mat twin = pel::read_image((images / (root + "_stack_second_sharp.png")).string());
    EXPECT_TRUE(same(shown(), twin));
    EXPECT_TRUE(view->isHistogramVisible());
    window->on_mouse_move(QPointF(3.5, 70.5));
    EXPECT_EQ(window->statusBar()->currentMessage(),
              QString("x : 4 , y : 71 , I : %1").arg(twin.at<std::uint16_t>(70, 3)));
    // The mean: the first image once and the corrected second once, halved.
    const cv::Mat mean = pel::read_image((images / (root + "_stack.png")).string());
    EXPECT_TRUE(same(mean, halfSum(a, pel::read_image((images / "st_sun_091624_disk.png").string()))));

    // A result row shows its file.
    clickRow(results, 1);
    EXPECT_TRUE(same(shown(), mean));

    // Plain mode: no "st" files of its own, the mean of the inputs as they are.
    fs::remove(images / "st_sun_091624_disk.png");
    w<QCheckBox>("stack_noalign_checkbox")->setChecked(true);
    run();
    EXPECT_FALSE(fs::exists(images / "st_sun_091624_disk.png"));
    EXPECT_TRUE(same(pel::read_image((images / (root + "_stack.png")).string()), halfSum(a, b)));
    EXPECT_EQ(results->count(), 4);  // no companions without alignment
}

TEST_F(StackTabTest, FailingRunSaysWhyAndLeavesTheWindowUsable) {
    const cv::Mat a = textured({64, 64}, 21);
    const std::string fa = image("_a_disk.png", a);
    const std::string fb = image("_b_disk.png", shifted(a, 1, 0));
    const std::string fc = image("_c_disk.png", textured({50, 64}, 22));  // another size
    dialogs->answerFiles(qpaths({fa, fb, fc}));
    click("stack_img_list_open");
    waitForJobs();
    w<QComboBox>("stack_second_combo")->setCurrentText("None");
    w<QCheckBox>("stack_noalign_checkbox")->setChecked(false);
    run();

    // One line naming the file and the reason; the bar is gone; nothing of the run is in place.
    const QString log = console();
    EXPECT_TRUE(log.contains(QString::fromStdString(fc))) << log.toStdString();
    EXPECT_TRUE(log.contains("differs from the first image")) << log.toStdString();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(fs::exists(images / "st_a_disk.png"));
    EXPECT_FALSE(fs::exists(images / "st_b_disk.png"));
    EXPECT_FALSE(fs::exists(images / "_a_disk-c_disk_stack.png"));

    // The window goes on: the odd image removed, the run succeeds.
    clickRow(names, 2);
    click("stack_remove_btn");
    run();
    EXPECT_TRUE(fs::exists(images / "_a_disk-b_disk_stack.fits"));
    EXPECT_EQ(results->currentRow(), results->count() - 1);
    EXPECT_TRUE(bar->isHidden());
}

// A series keeps the folder it was opened from when another tab opens a file elsewhere: the run
// writes beside the series and finds ORVA's log there, and its list is saved there.
TEST_F(StackTabTest, SeriesKeepsItsFolderWhenAnotherTabOpensAFileElsewhere) {
    const cv::Mat a = textured({120, 100}, 31);
    const auto [fa, fb] = openTwoScans(a);

    // The processing tab opens an image of another folder: the working folder moves there.
    const fs::path other = dir.path() / "other";
    fs::create_directories(other);
    const std::string elsewhere = (other / "_sun_091521_disk.png").string();
    pel::write_image(elsewhere, textured({60, 50}, 32));
    auto* tabs = w<QTabWidget>("tab_main");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Traitements") tabs->setCurrentIndex(i);
    dialogs->answerFiles({QString::fromStdString(elsewhere)});
    w<QPushButton>("proc_open_btn")->click();
    ASSERT_EQ(window->state().working_dir, other.string());
    tabs->setCurrentWidget(w<QWidget>("tab_stack"));
    EXPECT_EQ(w<QLabel>("stack_dir_lbl")->text().toStdString(), images.string());

    w<QCheckBox>("stack_noalign_checkbox")->setChecked(true);
    run();
    const std::string root = "_sun_091521_disk-sun_091624_disk";
    for (const std::string suffix : {"_stack.fits", "_stack.png", "_stack_protus.png", "_stack_sharp.png"})
        EXPECT_TRUE(fs::exists(images / (root + suffix))) << suffix;
    EXPECT_FALSE(console().contains("Erreur fichier")) << console().toStdString();
    click("stack_save_list_btn");
    EXPECT_EQ(selectionLists(images).size(), 1u);
    // Nothing was written into the other folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(other), fs::directory_iterator()), 1);

    // A flip turns the series' own file.
    const std::string before = readFile(elsewhere);
    clickRow(names, 0);
    click("stack_flip_hb_btn");
    cv::Mat flipped;
    cv::flip(a, flipped, 0);
    EXPECT_TRUE(same(pel::read_image(fa), flipped));
    EXPECT_EQ(readFile(elsewhere), before);
}

TEST_F(StackTabTest, EmpilerStacksTheSeriesShownAfterTheMosaicOpenedItsStrips) {
    const auto [fa, fb] = openTwoScans(textured({120, 100}, 41));

    // The mosaic tab opens strips of another folder.
    const fs::path strips = dir.path() / "strips";
    fs::create_directories(strips);
    const std::string s1 = (strips / "_a_disk.png").string(), s2 = (strips / "_b_disk.png").string();
    pel::write_image(s1, textured({80, 90}, 42));
    pel::write_image(s2, textured({80, 90}, 43));
    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_mosa"));
    dialogs->answerFiles(qpaths({s1, s2}));
    click("mosa_img_open");
    waitForJobs();

    // Back in the stacking tab, Empiler works on the two images it shows, in their folder.
    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_stack"));
    EXPECT_EQ(texts(names).size(), 2);
    EXPECT_EQ(files(), (std::vector<std::string>{fa, fb}));
    w<QCheckBox>("stack_noalign_checkbox")->setChecked(true);
    run();
    int stacks = 0;
    for (const auto& e : fs::directory_iterator(images)) stacks += e.path().filename().string().ends_with("_stack.png");
    EXPECT_EQ(stacks, 1);
    // Nothing written among the strips.
    EXPECT_EQ(std::distance(fs::directory_iterator(strips), fs::directory_iterator()), 2);
}

// The progress bar has its place in the panel before it shows: a run neither moves the buttons
// nor gives the panel a scroll bar.
TEST_F(StackTabTest, ProgressBarHasItsPlaceBeforeItShows) {
    window->resize(1280, 800);
    QCoreApplication::processEvents();
    auto* scroll = w<QScrollArea>("panel_stack_scroll");
    auto* run = w<QPushButton>("run_app_btn");
    auto* list = w<QListWidget>("stack_list_result");
    const QPoint runAt = run->mapTo(window.get(), QPoint());
    const QRect listAt(list->mapTo(window.get(), QPoint()), list->size());
    ASSERT_FALSE(scroll->verticalScrollBar()->isVisible());

    bar->show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(run->mapTo(window.get(), QPoint()), runAt);
    EXPECT_EQ(QRect(list->mapTo(window.get(), QPoint()), list->size()), listAt);
    bar->hide();
}

// The run is a job: the rest of the window goes on while it runs, and Stop ends it.
class StackJobTest : public StackTabTest {
protected:
    // The demo data set, written once for these tests.
    static void SetUpTestSuite() {
        guiApp();
        demo = new TempDir;
        pel::demo::write_demo_data(demo->path().string());
    }
    static void TearDownTestSuite() {
        delete demo;
        demo = nullptr;
    }
    // The demo series' disk images, copied with their logs into the test's own folder, opened.
    void openDemoSeries() {
        std::vector<std::string> disks;
        for (const auto& e : fs::directory_iterator(demo->path() / "stack")) {
            fs::copy_file(e.path(), images / e.path().filename());
            if (e.path().filename().string().ends_with("_disk.png")) disks.push_back((images / e.path().filename()).string());
        }
        std::sort(disks.begin(), disks.end());
        ASSERT_EQ(disks.size(), 6u);
        dialogs->answerFiles(qpaths(disks));
        click("stack_img_list_open");
        waitForJobs();
        w<QComboBox>("stack_second_combo")->setCurrentText("None");
        w<QCheckBox>("stack_noalign_checkbox")->setChecked(false);
    }
    std::vector<std::string> leftInImages(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(images))
            if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename().string());
        return out;
    }
    pel::app::TabJob* job() { return w<pel::app::TabJob>("stack_job"); }

    static TempDir* demo;
};

TempDir* StackJobTest::demo = nullptr;

TEST_F(StackJobTest, TheSerTabStepsFramesWhileTheStackRuns) {
    openDemoSeries();
    click("run_app_btn");
    ASSERT_TRUE(job()->isRunning());  // the handler returned at once
    EXPECT_FALSE(w<QPushButton>("stack_img_list_open")->isEnabled());
    EXPECT_TRUE(bar->isVisible());

    // Meanwhile a recording opens in the SER tab and its frames step.
    auto* tabs = w<QTabWidget>("tab_main");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "SER") tabs->setCurrentIndex(i);
    dialogs->answerFiles({QString::fromStdString((demo->path() / "ser" / "sun_101500.ser").string())});
    w<QPushButton>("ser_open_btn")->click();
    auto* serView = w<pel::ImageView>("ser_view");
    ASSERT_EQ(serView->frameCount(), 400);
    for (int f : {10, 20, 30, 40}) {
        serView->setCurrentIndex(f);
        EXPECT_EQ(w<QLabel>("ser_frame_nb_lbl")->text(), QString::number(f + 1));
        EXPECT_EQ(serView->image().rows, 200);  // a frame as stored: 200 rows of 1000 columns
    }
    EXPECT_TRUE(job()->isRunning());

    // The run's lines reach the console while it goes.
    bool seenWhileRunning = false;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (!console().contains("_disk.png deformed")) return false;
        seenWhileRunning = job()->isRunning();
        return true;
    }, 120000));
    EXPECT_TRUE(seenWhileRunning);

    waitForRun();
    EXPECT_EQ(results->count(), 4);  // the first input, the mean, the eclipse and the sharpened mean
    EXPECT_EQ(results->currentRow(), 3);
    EXPECT_TRUE(w<QPushButton>("stack_img_list_open")->isEnabled());
    EXPECT_TRUE(bar->isHidden());
    EXPECT_FALSE(console().contains("Erreur"));
}

TEST_F(StackJobTest, StopLeavesNoResultFile) {
    openDemoSeries();
    const QString before = console();
    click("run_app_btn");
    ASSERT_TRUE(job()->isRunning());
    auto* stop = w<QPushButton>("stack_stop_btn");
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->text(), "Arrêter");
    // Stopped once the first image is done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return console().contains("_disk.png deformed"); }, 120000));
    stop->click();
    waitForRun();

    EXPECT_TRUE(console().endsWith("Empilement arrêté\n")) << console().mid(before.size()).toStdString();
    EXPECT_TRUE(leftInImages("_stack").empty());  // no result, whole or in part
    EXPECT_TRUE(leftInImages(".pelorin-tmp-").empty());
    EXPECT_EQ(results->count(), 0);
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(stop->isHidden());
    EXPECT_TRUE(w<QPushButton>("run_app_btn")->isEnabled());
    EXPECT_FALSE(console().contains("Erreur"));

    // The tab works on: a run to its end.
    run();
    EXPECT_EQ(leftInImages("_stack").size(), 6u);
}
