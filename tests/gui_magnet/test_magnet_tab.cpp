// The Magnet tab in the real window: the demo's right and left polarisation scans opened through
// the scripted dialogs, the run (stopped, then to its end), its nine files and result list, and
// the name checks.
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_magnet.h"
#include "gui/gui_fixture.h"
#include "magnet/magnet_run.h"
#include "magnet/magnet_tab.h"
#include "widgets/image_view.h"

using namespace pel::testing;
namespace fs = std::filesystem;

namespace {

bool same(const cv::Mat& a, const cv::Mat& b) {
    return a.type() == b.type() && a.size() == b.size() && (a.empty() || cv::norm(a, b, cv::NORM_INF) == 0);
}

QStringList series(const std::string& dir, const std::string& root, int n) {
    QStringList out;
    for (int k = 1; k <= n; ++k)
        for (const char* wing : {"b-", "r-"})
            out << QString::fromStdString(pel::join_path(dir, root + wing + std::to_string(k) + ".fits"));
    return out;
}

QStringList itemsOf(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

}  // namespace

class MagnetTabTest : public GuiTest {
protected:
    void SetUp() override {
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "Magnet") tabs->setCurrentIndex(i);
        tab = window->findChild<pel::magnet::MagnetTab*>("mag_tab");
        view = w<pel::ImageView>("mag_img_view");
        ASSERT_NE(tab, nullptr);
        folder = pel::demo::write_magnet_demo(demo.path().string());
        count = pel::demo::magnet_demo_layout().count;
    }

    void click(const char* button) { pressAndWait(button, tab->job()); }
    void openLists(const QStringList& droite, const QStringList& gauche) {
        dialogs->answerFiles(droite);
        click("mag_droite_open_btn");
        dialogs->answerFiles(gauche);
        click("mag_gauche_open_btn");
    }
    // Console lines printed since `from` characters.
    QStringList linesSince(qsizetype from) const { return console().mid(from).split('\n', Qt::SkipEmptyParts); }

    TempDir demo;
    std::string folder;
    int count = 0;
    pel::magnet::MagnetTab* tab = nullptr;
    pel::ImageView* view = nullptr;
};

TEST_F(MagnetTabTest, DemoSeriesGiveTheNineResultsAndShowThem) {
    window->state().working_dir = demo.path().string();
    openLists(series(folder, "droite_", count), series(folder, "gauche_", count));
    ASSERT_EQ(dialogs->calls.size(), 2u);
    for (const auto& call : dialogs->calls) {
        EXPECT_EQ(call.kind, "openFiles");
        EXPECT_EQ(call.title, "Sélectionner fichier polarisation");
        EXPECT_EQ(call.filters, "Fichiers fits (*.fits)");
    }
    EXPECT_EQ(dialogs->calls[0].dir.toStdString(), demo.path().string());
    EXPECT_EQ(dialogs->calls[1].dir.toStdString(), folder);  // the first dialog moved it
    EXPECT_EQ(window->state().working_dir, folder);
    EXPECT_EQ(itemsOf(w<QListWidget>("mag_droite_list")),
              (QStringList{"droite_b-1.fits", "droite_r-1.fits", "droite_b-2.fits", "droite_r-2.fits",
                           "droite_b-3.fits", "droite_r-3.fits"}));
    EXPECT_EQ(w<QListWidget>("mag_gauche_list")->count(), 2 * count);
    EXPECT_FALSE(view->hasImage());  // filling a list shows nothing

    // A scan picked in a list is shown as the FITS reader gives it.
    w<QListWidget>("mag_gauche_list")->setCurrentRow(3);
    EXPECT_TRUE(same(view->image(), pel::read_fits_image(pel::join_path(folder, "gauche_r-2.fits")).image));

    // Stop, asked at once, ends the run while it reads the scans: nothing written or listed.
    auto* go = w<QPushButton>("mag_go_btn");
    auto* stop = w<QPushButton>("mag_stop_btn");
    go->click();
    ASSERT_TRUE(tab->job()->isRunning());
    EXPECT_TRUE(stop->isVisible());
    EXPECT_FALSE(go->isEnabled());
    EXPECT_FALSE(w<QLineEdit>("mag_clip_text")->isEnabled());  // the run's level stays
    stop->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
    EXPECT_TRUE(console().endsWith("Magnétogramme arrêté\n"));
    EXPECT_FALSE(fs::exists(pel::join_path(folder, "mag_s.fits")));
    EXPECT_EQ(w<QListWidget>("mag_results_list")->count(), 0);
    EXPECT_TRUE(go->isEnabled());

    const qsizetype before = console().size();
    click("mag_go_btn");
    EXPECT_EQ(linesSince(before), QStringList{});
    EXPECT_EQ(tab->racine_droite(), "droite_");
    EXPECT_EQ(tab->racine_gauche(), "gauche_");
    for (const char* name : pel::magnet::kResultFits) EXPECT_TRUE(fs::exists(pel::join_path(folder, name))) << name;
    for (const char* name : pel::magnet::kResultPng) EXPECT_TRUE(fs::exists(pel::join_path(folder, name))) << name;
    auto* results = w<QListWidget>("mag_results_list");
    EXPECT_EQ(itemsOf(results), (QStringList{"mag_s.png", "mag_s_color.png", "mag_cont.png"}));
    EXPECT_EQ(tab->file_results(),
              (std::vector<std::string>{pel::join_path(folder, "mag_s.png"), pel::join_path(folder, "mag_s_color.png"),
                                        pel::join_path(folder, "mag_cont.png")}));
    EXPECT_EQ(results->currentRow(), 0);
    const cv::Mat mag = pel::read_image(pel::join_path(folder, "mag_s.png"));
    ASSERT_EQ(mag.type(), CV_16U);
    EXPECT_TRUE(same(view->image(), mag));
    // Levelled on the disk, symmetric about no field: the black sky (0) is below the levels, and
    // 99.5 % of the disk's pixels within them.
    const pel::view::Levels levels = view->levels();
    EXPECT_NEAR(levels.lo + levels.hi, 2 * 32767.0, 1e-6);
    EXPECT_GT(levels.lo, 32767 - 10000);
    const cv::Mat disk = mag > 0;
    const cv::Mat within = disk & (mag >= levels.lo) & (mag <= levels.hi);
    EXPECT_GE(cv::countNonZero(within), 0.99 * cv::countNonZero(disk));
    EXPECT_FALSE(w<QProgressBar>("mag_progress_bar")->isVisible());

    results->setCurrentRow(2);
    EXPECT_TRUE(same(view->image(), pel::read_image(pel::join_path(folder, "mag_cont.png"))));
}

// The colour magnetogram: listed beside the grey one and shown in its colours; the level typed
// in the tab draws it again, the default level stands in the empty field, nonsense is refused.
TEST_F(MagnetTabTest, ColourMagnetogramAndItsLevel) {
    openLists(series(folder, "droite_", count), series(folder, "gauche_", count));
    auto* clip = w<QLineEdit>("mag_clip_text");
    clip->setText("abc");
    qsizetype before = console().size();
    click("mag_go_btn");
    EXPECT_EQ(linesSince(before), QStringList{"Niveau de saturation invalide (nombre positif attendu) : \"abc\""});
    EXPECT_FALSE(fs::exists(pel::join_path(folder, "mag_s.fits")));

    clip->clear();
    click("mag_go_btn");
    const std::string colourFile = pel::join_path(folder, "mag_s_color.png");
    const double level = pel::magnet::field_level(pel::read_fits_stored(pel::join_path(folder, "mag_s.fits")).image);
    ASSERT_GT(level, 0);
    EXPECT_NEAR(clip->placeholderText().toDouble(), level, 1e-5 * level);
    auto* results = w<QListWidget>("mag_results_list");
    results->setCurrentRow(1);
    cv::Mat bgr = pel::read_image(colourFile), rgb;
    ASSERT_EQ(bgr.type(), CV_8UC3);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    EXPECT_TRUE(same(view->image(), rgb));  // red shown red
    const auto saturated = [](const cv::Mat& png) {
        cv::Mat full;
        cv::inRange(png, cv::Scalar(0, 0, 255), cv::Scalar(0, 0, 255), full);
        return cv::countNonZero(full);
    };
    const int atDefault = saturated(bgr);
    EXPECT_GT(atDefault, 0);

    // A level ten times lower saturates more of the disk; the picture is drawn and shown again.
    clip->setText(QString::number(level / 10).replace('.', ','));
    before = console().size();
    emit clip->editingFinished();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
    EXPECT_EQ(linesSince(before), QStringList{});
    bgr = pel::read_image(colourFile);
    EXPECT_GT(saturated(bgr), 2 * atDefault);
    EXPECT_EQ(results->currentRow(), 1);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    EXPECT_TRUE(same(view->image(), rgb));

    clip->setText("-1");
    before = console().size();
    emit clip->editingFinished();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 60000));
    EXPECT_EQ(linesSince(before), QStringList{"Niveau de saturation invalide (nombre positif attendu) : \"-1\""});
    EXPECT_TRUE(same(pel::read_image(colourFile), bgr));
}

// Names that do not form complete series: the lines of the lists at fault, nothing computed.
TEST_F(MagnetTabTest, BadNamesComputeNothing) {
    const QString f = QString::fromStdString(folder) + "/";
    struct Case {
        QStringList droite, gauche, lines;
    };
    const Case cases[] = {
        {{f + "droite_b-1.fits", f + "gauche_r-1.fits"}, series(folder, "gauche_", 1),
         {"Polarisation droite : Erreur noms de fichier"}},
        {{f + "droite_b-1.fits", f + "droite_r-1.fits", f + "droite_r-2.fits"}, {f + "gauche_b-1.fits"},
         {"Polarisation droite : Erreur nombre de fichiers polarisation droite r et b différents",
          "Polarisation gauche : Erreur nombre de fichiers polarisation gauche r et b différents"}},
        {series(folder, "droite_", 1), {f + "mag_s.fits", f + "gauche_b-1.fits", f + "gauche_r-1.fits"},
         {"Polarisation gauche : Erreur noms de fichier"}},
    };
    for (const Case& c : cases) {
        openLists(c.droite, c.gauche);
        const qsizetype before = console().size();
        click("mag_go_btn");
        EXPECT_EQ(linesSince(before), c.lines);
        EXPECT_FALSE(fs::exists(pel::join_path(folder, "mag_s.fits")));
        EXPECT_EQ(w<QListWidget>("mag_results_list")->count(), 0);
    }
}

// Right and left scans kept in two folders: each list is read from its own folder, and the
// results go to the folder of the list opened last.
TEST_F(MagnetTabTest, ListsFromTwoFolders) {
    const fs::path left = demo.path() / "left";
    fs::create_directory(left);
    for (const QString& p : series(folder, "gauche_", count)) {
        const fs::path from = p.toStdString();
        fs::rename(from, left / from.filename());
    }
    dialogs->answerFiles(series(left.string(), "gauche_", count));
    click("mag_gauche_open_btn");
    dialogs->answerFiles(series(folder, "droite_", count));
    click("mag_droite_open_btn");
    const qsizetype before = console().size();
    click("mag_go_btn");
    EXPECT_EQ(linesSince(before), QStringList{});
    EXPECT_TRUE(fs::exists(pel::join_path(folder, "mag_s.png")));
    EXPECT_FALSE(fs::exists(left / "mag_s.png"));
    EXPECT_EQ(w<QListWidget>("mag_results_list")->count(), 3);
}
