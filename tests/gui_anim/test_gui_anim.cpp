// The animation tab through the real window: the demo's dated series opened, dated, cropped to a
// region and animated (frames, MP4, GIF, playback); browsing, removing, flipping, selection
// lists, reset; the fields' corrections, the large-computation question and Stop.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "anim/anim_tab.h"
#include "app/job.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_data.h"
#include "gui/gui_fixture.h"
#include "widgets/image_view.h"
#include "widgets/view_items.h"

using namespace pel::testing;
using pel::anim::AnimTab;
namespace fs = std::filesystem;

class AnimTabTest : public GuiTest {
protected:
    void SetUp() override {
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        tabs->setCurrentWidget(w<QWidget>("tab_anim"));
        tab = window->findChild<AnimTab*>();
        ASSERT_NE(tab, nullptr);
        view = w<pel::ImageView>("anim_image_view");
        list = w<QListWidget>("anim_list");
    }

    // The demo's ten dated disks (with their logs) in dir/anim, in name order.
    std::vector<std::string> demoSeries() {
        pel::demo::write_anim_demo(dir.path().string());
        std::vector<std::string> files;
        for (const auto& e : fs::directory_iterator(dir.path() / "anim"))
            if (e.path().string().ends_with("_disk.png")) files.push_back(e.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // Grey 16-bit images of `size` in the test folder, each filled with its own value.
    std::vector<std::string> flatSeries(int n, cv::Size size) {
        std::vector<std::string> files;
        for (int i = 0; i < n; ++i) {
            files.push_back(dir.file("img" + std::to_string(i) + ".png"));
            pel::write_image(files.back(), cv::Mat(size, CV_16U, cv::Scalar(1000 * (i + 1))));
        }
        return files;
    }

    void openFiles(const std::vector<std::string>& files) {
        QStringList paths;
        for (const auto& f : files) paths << QString::fromStdString(f);
        dialogs->answerFiles(paths);
        press("anim_img_list_open_btn");
    }
    void setField(const char* name, const QString& text) {
        w<QLineEdit>(name)->setText(text);
        emit w<QLineEdit>(name)->editingFinished();
    }
    QString field(const char* name) const { return w<QLineEdit>(name)->text(); }
    QString label(const char* name) const { return w<QLabel>(name)->text(); }
    void waitJob() { EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 120000)); }
    int page() const { return w<QStackedWidget>("anim_stacked_widget")->currentIndex(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    }

    AnimTab* tab = nullptr;
    pel::ImageView* view = nullptr;
    QListWidget* list = nullptr;
};

TEST_F(AnimTabTest, DemoSeriesDatedCroppedAnimatedAndPlayed) {
    std::vector<std::string> files = demoSeries();
    // Opened out of time order: dating puts the list back in order.
    std::swap(files[0], files[5]);
    openFiles(files);
    ASSERT_EQ(list->count(), 10);
    EXPECT_EQ(dialogs->calls.back().title, "Sélectionner Images");
    EXPECT_EQ(window->state().working_dir, (dir.path() / "anim").string());
    EXPECT_EQ(label("anim_dir_lbl").toStdString(), (dir.path() / "anim").string());
    EXPECT_EQ(tab->current_index(), 0);
    EXPECT_EQ(label("anim_file_name_lbl").toStdString(), pel::short_name(files[0]));
    ASSERT_TRUE(view->hasImage());
    EXPECT_EQ(view->image().cols, 800);

    w<QCheckBox>("anim_interp_checkbox")->setChecked(true);  // dates the series at once
    EXPECT_TRUE(w<QCheckBox>("anim_interp_checkbox")->isChecked());
    EXPECT_EQ(tab->timing().d_sec, (std::vector<std::int64_t>{0, 180, 420, 600, 840, 1140, 1380, 1680, 1980, 2400}));
    std::vector<std::string> sorted = files;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(tab->file_list().paths, sorted);
    EXPECT_EQ(names(), tab->file_list().names());  // the list follows the new order
    EXPECT_EQ(label("anim_nb_acquise_lbl"), "10");
    EXPECT_EQ(label("anim_ih_lbl"), "800");

    // A region dragged to (340.7, 360.2), 99.6 x 50.5, on the disk: rows 361..410 and columns
    // 341..439 of each image.
    press("anim_roi_btn");
    auto* roi = window->state().myROI.data();
    ASSERT_NE(roi, nullptr);
    EXPECT_EQ(roi->rect(), QRectF(350, 350, 100, 100));
    roi->setRect(QRectF(340.7, 360.2, 99.6, 50.5));
    press("anim_crop_btn");
    waitJob();
    EXPECT_EQ(window->state().myROI.data(), nullptr);
    ASSERT_EQ(tab->file_list().size(), 10u);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string cr = tab->file_list().paths[i];
        EXPECT_EQ(pel::short_name(cr), "cr" + pel::short_name(sorted[i]));
        const cv::Mat cut = pel::read_image(cr);
        const cv::Mat expected = pel::read_image(sorted[i])(cv::Range(361, 411), cv::Range(341, 440));
        ASSERT_EQ(cut.size(), expected.size());
        EXPECT_EQ(cv::norm(cut, expected, cv::NORM_INF), 0) << cr;
    }
    EXPECT_EQ(list->item(0)->text().toStdString(), "cr" + pel::short_name(sorted[0]));
    // The cropped series is still dated by the logs of its originals.
    EXPECT_TRUE(w<QCheckBox>("anim_interp_checkbox")->isChecked());
    EXPECT_EQ(tab->timing().duration, 2400);
    EXPECT_EQ(label("anim_ih_lbl"), "50");
    EXPECT_EQ(label("anim_iw_lbl"), "99");

    // What the player decodes reaches the video widget's sink.
    QImage shown;
    auto* video = qobject_cast<QVideoWidget*>(tab->videoWidget());
    ASSERT_NE(video, nullptr);
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, tab,
                     [&shown](const QVideoFrame& f) {
                         if (f.isValid()) shown = f.toImage();
                     });
    setField("anim_nb_total_text", "30");
    setField("anim_fps_text", "4");
    EXPECT_EQ(label("anim_duree_film_lbl"), "7.5");  // 30 frames at 4 a second
    press("anim_create_btn");
    EXPECT_TRUE(tab->job()->isRunning());
    EXPECT_FALSE(w<QPushButton>("anim_create_btn")->isEnabled());
    waitJob();
    const fs::path out = dir.path() / "anim";
    for (int k = 0; k < 30; ++k) EXPECT_TRUE(fs::exists(out / ("fr" + std::to_string(k) + ".png"))) << k;
    EXPECT_FALSE(fs::exists(out / "fr30.png"));
    EXPECT_EQ(tab->anim_file_name(), (out / "animation.mp4").string());
    EXPECT_GT(fs::file_size(out / "animation.mp4"), 0u);
    EXPECT_GT(fs::file_size(out / "animation.gif"), 0u);
    EXPECT_TRUE(console().contains("30 trames"));
    EXPECT_TRUE(console().contains(QString::fromStdString("Animation :  " + (out / "animation.mp4").string())));

    // Playback on the video page. Offscreen nothing is drawn on a screen, so what is asserted is
    // what the player reports (the file, play reached or the end of so short a film, no error)
    // and the decoded pictures handed to the video widget: the Sun's disk, not a black frame.
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(tab->videoWidget()->objectName(), "anim_video_player");
    using State = pel::anim::VideoPlayer::State;
    pel::anim::VideoPlayer* player = tab->videoPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->source(), QString::fromStdString(tab->anim_file_name()));
    auto played = [&] { return player->state() == State::Playing || player->positionMs() > 0 || player->reachedEnd(); };
    EXPECT_TRUE(QTest::qWaitFor(played, 20000));
    EXPECT_EQ(player->error(), QString());
    EXPECT_TRUE(QTest::qWaitFor([&] { return player->durationMs() > 0; }, 20000));
    EXPECT_EQ(player->durationMs(), 7500);  // 30 frames at 4 a second
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shown.isNull(); }, 20000));
    EXPECT_GE(shown.width(), 99);  // H.264 in 4:2:0 may add a column to an odd width
    EXPECT_EQ(shown.height(), 50);
    const cv::Scalar mean = cv::mean(pel::read_image(tab->file_list().paths[0]));
    EXPECT_GT(mean[0], 20000);  // the cut lies on the disk
    EXPECT_GT(qGray(shown.pixel(50, 25)), 40);

    // Play again: a new player on the same file.
    press("anim_play_btn");
    ASSERT_NE(tab->videoPlayer(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor(played, 20000));

    // Reset: the series as it was at the crop step, the cropped files kept.
    press("anim_reset_btn");
    EXPECT_EQ(page(), 0);
    EXPECT_EQ(tab->file_list().paths, sorted);
    EXPECT_EQ(list->count(), 10);
    EXPECT_TRUE(fs::exists(out / ("cr" + pel::short_name(sorted[0]))));
}

TEST_F(AnimTabTest, BrowseRemoveFlipAndLists) {
    const auto files = flatSeries(5, {6, 4});
    // A picture whose flips show: a ramp.
    cv::Mat ramp(4, 6, CV_16U);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) ramp.at<std::uint16_t>(y, x) = static_cast<std::uint16_t>(100 * y + x);
    pel::write_image(files[4], ramp);
    openFiles(files);
    ASSERT_EQ(list->count(), 5);

    press("anim_prev_btn");  // on row 0: nothing
    EXPECT_EQ(tab->current_index(), 0);
    for (int i = 0; i < 6; ++i) press("anim_next_btn");  // stops on the last row
    EXPECT_EQ(tab->current_index(), 4);
    EXPECT_EQ(label("anim_file_name_lbl"), "img4.png");
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 5), 305);

    // Flipped files on disk; twice in the same direction restores them.
    for (const char* button : {"anim_flip_hb_btn", "anim_flip_dg_btn"}) {
        press(button);
        EXPECT_GT(cv::norm(pel::read_image(files[4]), ramp, cv::NORM_INF), 0) << button;
        press(button);
        EXPECT_EQ(cv::norm(pel::read_image(files[4]), ramp, cv::NORM_INF), 0) << button;
    }
    press("anim_flip_hb_btn");
    EXPECT_EQ(pel::read_image(files[4]).at<std::uint16_t>(0, 5), 305);
    EXPECT_EQ(view->image().at<std::uint16_t>(0, 5), 305);

    // Removing the last of five makes row 3 current; the files stay on disk.
    press("anim_remove_btn");
    EXPECT_EQ(tab->current_index(), 3);
    EXPECT_EQ(label("anim_file_name_lbl"), "img3.png");
    EXPECT_EQ(tab->file_list().size(), 4u);
    EXPECT_TRUE(fs::exists(files[4]));
    list->setCurrentRow(1);  // a click on the list shows that image
    EXPECT_EQ(tab->current_index(), 1);
    EXPECT_EQ(view->image().at<std::uint16_t>(0, 0), 2000);
    press("anim_remove_btn");
    EXPECT_EQ(names(), (std::vector<std::string>{"img0.png", "img2.png", "img3.png"}));
    EXPECT_EQ(tab->file_list().names(), names());
    for (int i = 0; i < 3; ++i) press("anim_remove_btn");
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(tab->file_list().empty());
    EXPECT_FALSE(view->hasImage());

    // Add to the empty series, then a selection list replaces what is shown.
    dialogs->answerFiles({QString::fromStdString(files[0]), QString::fromStdString(files[1])});
    press("anim_add_img_btn");
    EXPECT_EQ(names(), (std::vector<std::string>{"img0.png", "img1.png"}));
    const std::string sel = dir.write("t100_sel.txt", "img3.png\nimg2.png\n");
    dialogs->answerFiles({QString::fromStdString(sel)});
    press("anim_open_sel_list_btn");
    EXPECT_EQ(dialogs->calls.back().filters, "Fichiers liste (t*_sel.txt)");
    EXPECT_EQ(names(), (std::vector<std::string>{"img3.png", "img2.png"}));
    EXPECT_EQ(tab->file_list().paths, (std::vector<std::string>{files[3], files[2]}));
    EXPECT_EQ(view->image().at<std::uint16_t>(0, 0), 4000);

    // A cancelled open keeps the series and the working folder; the view is cleared.
    const std::string before = window->state().working_dir;
    dialogs->answerCancel();
    press("anim_img_list_open_btn");
    EXPECT_EQ(names(), (std::vector<std::string>{"img3.png", "img2.png"}));
    EXPECT_EQ(window->state().working_dir, before);
    EXPECT_FALSE(view->hasImage());
    EXPECT_EQ(page(), 0);

    // Crop without a region: nothing written, the series remembered for reset.
    press("anim_crop_btn");
    EXPECT_FALSE(tab->job()->isRunning());
    EXPECT_FALSE(fs::exists(dir.file("crimg3.png")));
    openFiles({files[0]});
    press("anim_reset_btn");
    EXPECT_EQ(names(), (std::vector<std::string>{"img3.png", "img2.png"}));
}

TEST_F(AnimTabTest, FieldsAreCorrectedAndDatingFallsBack) {
    openFiles(flatSeries(3, {8, 8}));
    struct Case {
        QString frames, fps, wantFrames, wantFps;
        const char* message;
    };
    const Case cases[] = {
        {"abc", "5", "10", "5", "Nb final d'image : doit etre valeur entiere numérique"},
        {"6", "x", "6", "1", "Images par seconde : doit etre valeur entiere numérique"},
        {"6", "45", "6", "30", "Images par seconde supérieure à 30 i/s"},
    };
    for (const Case& c : cases) {
        w<QLineEdit>("anim_nb_total_text")->setText(c.frames);
        setField("anim_fps_text", c.fps);
        EXPECT_EQ(field("anim_nb_total_text"), c.wantFrames);
        EXPECT_EQ(field("anim_fps_text"), c.wantFps);
        EXPECT_TRUE(console().contains(QString::fromUtf8(c.message))) << c.message;
    }
    // No logs beside these images: the dating fails, naming the log, the series is spaced
    // evenly and the box unticked; a single image cannot be dated at all.
    w<QCheckBox>("anim_interp_checkbox")->setChecked(true);
    EXPECT_TRUE(console().contains("Pas de fichier _log.txt " + QString::fromStdString(dir.file("img0_log.txt"))))
        << console().toStdString();
    EXPECT_FALSE(w<QCheckBox>("anim_interp_checkbox")->isChecked());
    EXPECT_EQ(tab->timing().d_sec, (std::vector<std::int64_t>{0, 10, 20}));
    openFiles({dir.file("img0.png")});
    w<QCheckBox>("anim_interp_checkbox")->setChecked(true);
    EXPECT_TRUE(console().contains("Pas de fichier _log.txt"));
    EXPECT_FALSE(w<QCheckBox>("anim_interp_checkbox")->isChecked());
    EXPECT_TRUE(tab->flag_nologtxt());
    EXPECT_EQ(tab->timing().d_sec, (std::vector<std::int64_t>{0}));
    // One date only: nothing to resample in time, said plainly, and nothing is created.
    EXPECT_TRUE(console().contains("Durée nulle : toutes les images ont la même date"));
    press("anim_create_btn");
    EXPECT_FALSE(tab->job()->isRunning());
    EXPECT_FALSE(fs::exists(dir.file("fr0.png")));
}

TEST_F(AnimTabTest, LargeQuestionDeclinedAndStopLeaveNoVideo) {
    // 1500 x 1500, the threshold itself: the question, and No ends the creation before reading.
    openFiles(flatSeries(2, {1500, 1500}));
    // Editing a field asks nothing; the labels tell the series opened.
    setField("anim_nb_total_text", "10");
    EXPECT_TRUE(dialogs->calls.empty() || dialogs->calls.back().kind != "message");
    EXPECT_EQ(label("anim_nb_acquise_lbl"), "2");
    EXPECT_EQ(label("anim_iw_lbl"), "1500");
    dialogs->answerButton(QMessageBox::No);
    press("anim_create_btn");
    ASSERT_FALSE(dialogs->calls.empty());
    EXPECT_EQ(dialogs->calls.back().kind, "message");
    EXPECT_EQ(dialogs->calls.back().title, "Information");
    EXPECT_TRUE(tab->flag_stop());
    EXPECT_FALSE(tab->job()->isRunning());
    EXPECT_FALSE(fs::exists(dir.file("fr0.png")));

    // Yes, then Stop at once: the job ends with its line and leaves no MP4 or GIF.
    dialogs->answerButton(QMessageBox::Yes);
    press("anim_create_btn");
    ASSERT_TRUE(tab->job()->isRunning());
    // The Stop button shows beside the progress bar, not under it.
    auto* stop = w<QPushButton>("anim_stop_btn");
    auto* bar = w<QProgressBar>("anim_progress_bar");
    window->resize(1280, 800);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stop->isVisible() && bar->isVisible(); }, 5000));
    const QRect stopAt(stop->mapTo(window.get(), QPoint(0, 0)), stop->size());
    const QRect barAt(bar->mapTo(window.get(), QPoint(0, 0)), bar->size());
    EXPECT_FALSE(stopAt.intersects(barAt)) << stopAt.x() << "," << stopAt.y() << " " << barAt.x() << "," << barAt.y();
    EXPECT_GT(stop->height(), 0);
    press("anim_stop_btn");
    waitJob();
    EXPECT_TRUE(console().contains("Animation arrêtée"));
    EXPECT_FALSE(fs::exists(dir.file("animation.mp4")));
    EXPECT_FALSE(fs::exists(dir.file("animation.gif")));
    EXPECT_EQ(tab->videoPlayer(), nullptr);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

// The series is the tab's own: another tab opening its files changes nothing here, and a flip
// acts on the file the row names.
TEST_F(AnimTabTest, OtherTabsListsLeaveTheSeriesAlone) {
    const auto series = flatSeries(3, {8, 6});
    openFiles(series);
    EXPECT_EQ(label("anim_nb_acquise_lbl"), "3");
    EXPECT_EQ(label("anim_iw_lbl"), "8");
    EXPECT_EQ(label("anim_ih_lbl"), "6");
    // Two strips opened in the mosaic tab.
    const std::string a = dir.file("strip_a.png"), b = dir.file("strip_b.png");
    const cv::Mat strip(6, 8, CV_16U, cv::Scalar(7));
    pel::write_image(a, strip);
    pel::write_image(b, strip);
    dialogs->answerFiles({QString::fromStdString(a), QString::fromStdString(b)});
    w<QPushButton>("mosa_img_open")->click();
    waitForJobs();
    w<QTabWidget>("tab_main")->setCurrentWidget(w<QWidget>("tab_anim"));
    EXPECT_EQ(tab->file_list().paths, series);
    EXPECT_EQ(names(), (std::vector<std::string>{"img0.png", "img1.png", "img2.png"}));
    cv::Mat before = pel::read_image(series[0]);
    before.at<std::uint16_t>(0, 0) = 1;
    pel::write_image(series[0], before);
    list->setCurrentRow(0);
    press("anim_flip_hb_btn");
    EXPECT_EQ(pel::read_image(series[0]).at<std::uint16_t>(5, 0), 1);  // the named file, upside down
    EXPECT_EQ(cv::norm(pel::read_image(a), strip, cv::NORM_INF), 0);   // the strip untouched
}

TEST_F(AnimTabTest, BaseNameIsCheckedBeforeCreating) {
    openFiles(flatSeries(2, {8, 6}));
    for (const char* bad : {"", "../film", "a/b", ".."}) {
        w<QLineEdit>("anim_name_text")->setText(bad);
        press("anim_create_btn");
        EXPECT_FALSE(tab->job()->isRunning()) << bad;
        EXPECT_TRUE(console().contains("Nom de la vidéo")) << bad;
    }
    EXPECT_FALSE(fs::exists(dir.file("fr0.png")));
}

// The registration and stamp boxes and the quality spin box reach the creation: the shifts file,
// the time in the corner of the frames, the encoder's rate factor in the MP4.
TEST_F(AnimTabTest, RegisterStampAndQualityReachTheCreation) {
    const std::vector<std::string> files = demoSeries();
    openFiles({files.begin(), files.begin() + 4});
    w<QCheckBox>("anim_interp_checkbox")->setChecked(true);
    w<QCheckBox>("anim_register_checkbox")->setChecked(true);
    w<QCheckBox>("anim_stamp_checkbox")->setChecked(true);
    auto* crf = w<QSpinBox>("anim_crf_spin");
    EXPECT_EQ(crf->value(), 18);
    crf->setValue(30);
    setField("anim_nb_total_text", "4");
    press("anim_create_btn");
    EXPECT_FALSE(w<QCheckBox>("anim_register_checkbox")->isEnabled());
    waitJob();
    const fs::path out = dir.path() / "anim";
    ASSERT_TRUE(fs::exists(out / "animation.mp4")) << console().toStdString();

    // The demo's disks lie (i % 3, -(i % 2)) pixels from the middle.
    std::ifstream csv(out / "animation_shifts.csv");
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "file,dx,dy");
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(std::getline(csv, line)) << i;
        const auto c1 = line.find(','), c2 = line.rfind(',');
        EXPECT_EQ(line.substr(0, c1), pel::short_name(files[i]));
        EXPECT_NEAR(std::stod(line.substr(c1 + 1, c2 - c1 - 1)), -(i % 3), 0.2) << line;
        EXPECT_NEAR(std::stod(line.substr(c2 + 1)), i % 2, 0.2) << line;
    }
    EXPECT_TRUE(console().contains("Recalage sur le limbe du disque"));

    const cv::Mat f0 = pel::read_image((out / "fr0.png").string());
    double hi = 0;
    cv::minMaxLoc(f0(cv::Rect(0, 760, 300, 40)), nullptr, &hi);
    EXPECT_EQ(hi, 65535);  // the white time on its band; the demo's sky is dark there

    // Lossless is several times the size of quality 30.
    const auto size30 = fs::file_size(out / "animation.mp4");
    crf->setValue(0);
    press("anim_create_btn");
    waitJob();
    EXPECT_GT(fs::file_size(out / "animation.mp4"), 3 * size30);
}
