// The mosaic tab through the real window: opening the demo strips, running the mosaic as a job,
// what it writes and shows, stopping it, and strips that cannot be joined.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "stack/stack_tab.h"
#include "mosaic/mosaic_tab.h"
#include "app/job.h"
#include "core/image_io.h"
#include "core/pixel_limit.h"
#include "demo/demo_mosaic.h"
#include "gui/gui_fixture.h"
#include "widgets/image_view.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class MosaicTabTest : public GuiTest {
protected:
    // The demo data set's strips, written once for these tests.
    static void SetUpTestSuite() {
        guiApp();
        demo = new TempDir;
        pel::demo::write_mosaic_demo(demo->path().string());
    }
    static void TearDownTestSuite() {
        delete demo;
        demo = nullptr;
    }

    void SetUp() override {
        open();
        thumbs = w<QListWidget>("mosa_img_list_view");
        view = w<pel::ImageView>("mosa_image_view");
        bar = w<QProgressBar>("mosa_progress_bar");
        job = w<pel::app::TabJob>("mosa_job");
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(job, nullptr);
        strips = dir.path() / "strips";
        fs::create_directories(strips);
        window->state().working_dir = dir.path().string();
    }

    // The demo strips of one kind ("_disk.png", "_recon.fits") copied with their logs into the
    // test's folder, and opened.
    std::vector<std::string> openDemoStrips(const std::string& kind) {
        std::vector<std::string> chosen;
        for (const auto& e : fs::directory_iterator(demo->path() / "mosaic")) {
            const std::string name = e.path().filename().string();
            if (!name.ends_with(kind) && !name.ends_with("_log.txt")) continue;
            fs::copy_file(e.path(), strips / name);
            if (name.ends_with(kind)) chosen.push_back((strips / name).string());
        }
        std::sort(chosen.begin(), chosen.end());
        openFiles(chosen);
        return chosen;
    }
    void openFiles(const std::vector<std::string>& paths) {
        QStringList q;
        for (const auto& p : paths) q << QString::fromStdString(p);
        dialogs->answerFiles(q);
        w<QPushButton>("mosa_img_open")->click();
        waitForJobs();
    }
    void waitForRun() { EXPECT_TRUE(QTest::qWaitFor([this] { return !job->isRunning(); }, 120000)); }

    static TempDir* demo;
    QListWidget* thumbs = nullptr;
    pel::ImageView* view = nullptr;
    QProgressBar* bar = nullptr;
    pel::app::TabJob* job = nullptr;
    fs::path strips;
};

TempDir* MosaicTabTest::demo = nullptr;

TEST_F(MosaicTabTest, DemoStripsOpenAndJoinIntoASquareDiskWrittenAndShown) {
    struct Case {
        const char* kind;
        const char* sharpRadio;
        std::vector<std::string> written;
        bool sharpShown;
    };
    const Case cases[] = {
        {"_recon.fits", "mosa_sharplow_radio",
         {"_mosa_103014_recon-_mosa_103010_recon.fits", "_mosa_103014_recon-_mosa_103010_recon.png",
          "_mosa_103014_recon-_mosa_103010_recon_sharp.fits", "_mosa_103014_recon-_mosa_103010_recon_sharp.png"},
         true},
        {"_disk.png", "mosa_sharpnone_radio", {"_mosa_103014_disk-_mosa_103010_disk.png"}, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(strips);
        fs::create_directories(strips);
        const std::string startDir = window->state().working_dir;
        const auto chosen = openDemoStrips(c.kind);
        ASSERT_EQ(chosen.size(), 3u);

        // The dialog, the list, the folder and the first strip shown.
        const auto& call = dialogs->calls.back();
        EXPECT_EQ(call.title, "Sélectionner Images");
        EXPECT_EQ(call.dir.toStdString(), startDir);
        EXPECT_EQ(call.filters, "Fichiers png (*.png);;Fichiers disk.png (*_disk.png);;Fichiers protus.png "
                                "(*_protus.png);;Fichiers clahe.png (*_clahe.png);;Fichiers recon fits "
                                "(*_recon.fits);;Fichiers tiff (*.tif *.tiff);;Tous les fichiers (*)");
        EXPECT_EQ(w<QTabWidget>("tab_main")->currentWidget(), w<QWidget>("tab_mosa"));
        ASSERT_EQ(thumbs->count(), 3);
        EXPECT_EQ(thumbs->item(2)->text().toStdString(), fs::path(chosen[2]).filename().string());
        EXPECT_FALSE(thumbs->item(0)->icon().isNull());
        EXPECT_EQ(thumbs->currentRow(), 0);
        EXPECT_EQ(window->findChild<pel::mosaic::MosaicTab*>()->file_list().paths, chosen);
        EXPECT_EQ(window->state().working_dir, strips.string());
        EXPECT_EQ(w<QLabel>("mosa_dir_lbl")->text().toStdString(), strips.string());
        ASSERT_TRUE(view->hasImage());
        EXPECT_EQ(view->image().size(), cv::Size(2600, 1060));
        EXPECT_TRUE(view->isHistogramVisible());

        // Another strip chosen in the list is shown, upright like its PNG.
        thumbs->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
        if (std::string(c.kind) == "_recon.fits") {
            const cv::Mat png2 = pel::read_image((demo->path() / "mosaic" / "_mosa_103014_disk.png").string());
            cv::Mat shown;
            view->image().convertTo(shown, CV_16U);
            EXPECT_EQ(cv::norm(shown, png2, cv::NORM_INF), 0);
        }

        // The run: a job whose pair lines reach the console while it goes.
        w<QRadioButton>(c.sharpRadio)->setChecked(true);
        const auto before = namesIn(strips);
        const int consoleBefore = console().size();
        w<QPushButton>("run_mosa_btn")->click();
        ASSERT_TRUE(job->isRunning());  // the handler returned at once
        EXPECT_TRUE(bar->isVisible());
        EXPECT_FALSE(w<QPushButton>("mosa_img_open")->isEnabled());
        bool seenWhileRunning = false;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            if (!console().mid(consoleBefore).contains("Recouvrement de : 290 pixels")) return false;
            seenWhileRunning = job->isRunning();
            return true;
        }, 120000));
        EXPECT_TRUE(seenWhileRunning);
        waitForRun();
        const QString lines = console().mid(consoleBefore);
        EXPECT_TRUE(lines.contains("_mosa_103014" + QString(c.kind) + " -- _mosa_103012" + c.kind)) << lines.toStdString();
        EXPECT_TRUE(lines.contains("Succès !!")) << lines.toStdString();
        EXPECT_FALSE(lines.contains("Allo Houston")) << lines.toStdString();
        EXPECT_TRUE(bar->isHidden());
        EXPECT_TRUE(w<QPushButton>("mosa_img_open")->isEnabled());

        // The files, and the square full disk shown (the sharpened copy when there is one).
        std::vector<std::string> expected = before;
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(namesIn(strips), expected);
        const cv::Mat shownFile = pel::read_image((strips / c.written[c.sharpShown ? 3 : 0]).string());
        ASSERT_EQ(view->image().size(), cv::Size(2600, 2600));
        EXPECT_EQ(cv::norm(view->image(), shownFile, cv::NORM_INF), 0);
        cv::Mat disk = shownFile > 0.25 * 65535;
        const cv::Moments m = cv::moments(disk, true);
        EXPECT_NEAR(m.m10 / m.m00, 1300, 3);
        EXPECT_NEAR(m.m01 / m.m00, 1300, 3);
        EXPECT_NEAR(std::sqrt(m.m00 / CV_PI), 1200, 15);
    }
    EXPECT_EQ(window->state().sharp_level, 1);
}

TEST_F(MosaicTabTest, StopLeavesNoMosaicAndTheTabWorksOn) {
    openDemoStrips("_disk.png");
    const auto before = namesIn(strips);
    const int consoleBefore = console().size();
    w<QPushButton>("run_mosa_btn")->click();
    ASSERT_TRUE(job->isRunning());
    auto* stop = w<QPushButton>("mosa_stop_btn");
    ASSERT_NE(stop, nullptr);
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->text(), "Arrêter");
    EXPECT_TRUE(QTest::qWaitFor([&] { return console().mid(consoleBefore).contains("Recouvrement de"); }, 120000));
    stop->click();
    waitForRun();
    EXPECT_TRUE(console().endsWith("Mosaïque arrêtée\n")) << console().mid(consoleBefore).toStdString();
    EXPECT_EQ(namesIn(strips), before);  // nothing written, whole or in part
    EXPECT_TRUE(stop->isHidden());
    EXPECT_TRUE(w<QPushButton>("run_mosa_btn")->isEnabled());
    EXPECT_EQ(view->image().size(), cv::Size(2600, 1060));  // the strip stays on screen

    // The next run goes to its end.
    w<QPushButton>("run_mosa_btn")->click();
    waitForRun();
    EXPECT_EQ(namesIn(strips).size(), before.size() + 3);  // the mosaic and its sharpened copy, PNG and FITS
}

TEST_F(MosaicTabTest, StripsThatCannotBeJoinedShowAndWriteNothing) {
    // One PNG and one FITS: the extensions differ, no thumbnail; the run reads both as PNG.
    const std::string png = (strips / "_a_disk.png").string();
    const std::string fits = (strips / "_b_recon.fits").string();
    const cv::Mat img(40, 60, CV_16U, cv::Scalar(1000));
    pel::write_image(png, img);
    pel::save_fits_image(fits, img, {}, 16);
    openFiles({png, fits});
    EXPECT_EQ(thumbs->count(), 0);
    EXPECT_FALSE(view->hasImage());
    const auto before = namesIn(strips);
    const int consoleBefore = console().size();
    w<QPushButton>("run_mosa_btn")->click();
    waitForRun();
    const QString lines = console().mid(consoleBefore);
    EXPECT_TRUE(lines.contains("Probleme de format de fichiers\n")) << lines.toStdString();
    EXPECT_TRUE(lines.endsWith("Erreur lecture géométrie\n")) << lines.toStdString();
    EXPECT_EQ(namesIn(strips), before);
    EXPECT_FALSE(view->hasImage());

    // A cancelled dialog clears the view and keeps the list.
    openDemoStrips("_disk.png");
    ASSERT_TRUE(view->hasImage());
    const auto list = window->findChild<pel::mosaic::MosaicTab*>()->file_list().paths;
    dialogs->answerCancel();
    w<QPushButton>("mosa_img_open")->click();
    waitForJobs();
    EXPECT_FALSE(view->hasImage());
    EXPECT_EQ(window->findChild<pel::mosaic::MosaicTab*>()->file_list().paths, list);
    EXPECT_EQ(thumbs->count(), 3);
}

// The thumbnails go through the program's readers: a strip cut short or above the pixel limit is
// named with the reader's reason and keeps its row, and the strips after it are listed.
TEST_F(MosaicTabTest, ThumbnailsOfUnreadableStripsSayWhyAndTheRestAreListed) {
    const cv::Mat img(40, 60, CV_16U, cv::Scalar(1000));
    const std::string a = (strips / "_a_disk.png").string(), b = (strips / "_b_disk.png").string(),
                      c = (strips / "_c_disk.png").string();
    pel::write_image(a, img);
    pel::write_image(c, img);
    std::ofstream(b, std::ios::binary) << "\x89PNG\r\n\x1a\n cut short";
    openFiles({a, b, c});
    ASSERT_EQ(thumbs->count(), 3);
    EXPECT_FALSE(thumbs->item(0)->icon().isNull());
    EXPECT_TRUE(thumbs->item(1)->icon().isNull());
    EXPECT_FALSE(thumbs->item(2)->icon().isNull());
    EXPECT_TRUE(console().contains(QString::fromStdString("Erreur lecture image : " + b + " : "))) << console().toStdString();

    // Above the pixel limit: refused before decoding, as every reader of the program does.
    const double limit = pel::max_megapixels();
    pel::set_max_megapixels(0.001);
    openFiles({a, c});
    pel::set_max_megapixels(limit);
    ASSERT_EQ(thumbs->count(), 2);
    EXPECT_TRUE(thumbs->item(0)->icon().isNull());
    EXPECT_TRUE(console().contains("max_megapixels")) << console().toStdString();
}

// Each tab acts on the list it shows: files opened in the stacking tab are not the mosaic's, and
// the mosaic's strips do not replace the stacking tab's series.
TEST_F(MosaicTabTest, ActsOnItsOwnListOnly) {
    std::vector<std::string> series;
    for (int i = 0; i < 3; ++i) {
        series.push_back((strips / ("_s" + std::to_string(i) + "_disk.png")).string());
        pel::write_image(series.back(), cv::Mat(40, 40, CV_16U, cv::Scalar(1000 * (i + 1))));
    }
    QStringList q;
    for (const auto& p : series) q << QString::fromStdString(p);
    dialogs->answerFiles(q);
    w<QPushButton>("stack_img_list_open")->click();
    waitForJobs();
    auto* stackTab = window->findChild<pel::stack::StackTab*>();
    auto* mosaTab = window->findChild<pel::mosaic::MosaicTab*>();
    ASSERT_EQ(stackTab->file_list().paths, series);
    EXPECT_TRUE(mosaTab->file_list().empty());

    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_mosa"));
    const auto before = namesIn(strips);
    w<QPushButton>("run_mosa_btn")->click();  // nothing shown here: nothing to join
    EXPECT_FALSE(mosaTab->job()->isRunning());
    EXPECT_EQ(namesIn(strips), before);

    const auto chosen = openDemoStrips("_disk.png");
    EXPECT_EQ(mosaTab->file_list().paths, chosen);
    EXPECT_EQ(stackTab->file_list().paths, series);
}
