// The SER tab in the real window: open a recording, browse and play its frames, the column
// profile, the raw image's frame line and marker, trimming and reopening.
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <opencv2/core.hpp>

#include <filesystem>

#include "core/image_io.h"
#include "demo/demo_ser.h"
#include "gui/gui_fixture.h"
#include "ser/ser_fixtures.h"
#include "ser/ser_recording.h"
#include "ser/ser_tab.h"
#include "ser/serfile.h"
#include "widgets/image_view.h"
#include "widgets/plot_widget.h"
#include "widgets/view_items.h"

using namespace pel::testing;
using pel::ImageView;
using pel::ser::SerTab;

namespace {

constexpr int kW = 40, kH = 12, kFrames = 30;

// Sample of frame f at column x, row y of a recording written by serFile (16-bit).
int sample(int f, int x, int y) { return static_cast<int>(serSample(f, static_cast<std::uint64_t>(y) * kW + x, 2)); }

}  // namespace

class SerTabTest : public GuiTest {
protected:
    void SetUp() override {
        open();
        auto* tabs = w<QTabWidget>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "SER") tabs->setCurrentIndex(i);
        tab = window->findChild<SerTab*>();
        ASSERT_NE(tab, nullptr);
        view = w<ImageView>("ser_view");
        raw = w<ImageView>("ser_raw_view");
        plot = w<pel::PlotWidget>("spectre_view");
    }

    // A 16-bit recording of `frames` frames of kW x kH in the test folder; with `withRaw`, ORVA's
    // raw image of it in Complements (kW rows, one column per frame).
    // The timestamp of frame i (from 0) in the recordings' trailer: 20 ms apart.
    static std::uint64_t stamp(std::uint32_t i) { return 638000000000000000ull + 200000ull * i; }
    std::string writeRecording(const std::string& name, std::uint32_t frames = kFrames, bool withRaw = true) {
        SerBytes b;
        b.width = kW, b.height = kH, b.depth = 16, b.count = frames;
        b.observer = "Ann";
        b.dateTime = 638000000000000000ull;
        std::vector<std::uint64_t> stamps;
        for (std::uint32_t i = 0; i < frames; ++i) stamps.push_back(stamp(i));
        const std::string path = writeBytes(dir.file(name), serFile(b, -1, stamps));
        if (withRaw) {
            std::filesystem::create_directories(dir.file("Complements"));
            cv::Mat rawImg(kW, static_cast<int>(frames), CV_16U);
            for (int r = 0; r < rawImg.rows; ++r)
                for (int c = 0; c < rawImg.cols; ++c) rawImg.at<std::uint16_t>(r, c) = static_cast<std::uint16_t>(100 * c + r);
            pel::write_image(dir.file("Complements/_" + name.substr(0, name.size() - 4) + "_raw.png"), rawImg);
        }
        return path;
    }

    void openFile(const std::string& path) {
        dialogs->answerFiles({QString::fromStdString(path)});
        w<QPushButton>("ser_open_btn")->click();
    }
    QString text(const char* label) const { return w<QLabel>(label)->text(); }
    QLineEdit* edit(const char* name) const { return w<QLineEdit>(name); }
    void goTo(const QString& t) {
        edit("ser_goto_frame_text")->setText(t);
        emit edit("ser_goto_frame_text")->editingFinished();
    }
    // Shows the frame of view index `index`: its number, counted from 1, typed in the go-to field.
    void show(int index) { goTo(QString::number(index + 1)); }
    // The trim button, and the wait for its job to end.
    void trim() {
        press("ser_trim_save_btn");
        EXPECT_TRUE(QTest::qWaitFor([this] { return !tab->job()->isRunning(); }, 30000));
    }

    // A real left click at scene position p of a view.
    void click(ImageView* v, QPointF p) {
        auto* canvas = v->findChild<QGraphicsView*>();
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, canvas->mapFromScene(p));
    }
    QString status() const { return window->statusBar()->currentMessage(); }

    std::vector<double> curve() const {
        const auto c = plot->curve();
        return c ? c->y : std::vector<double>{};
    }

    SerTab* tab = nullptr;
    ImageView* view = nullptr;
    ImageView* raw = nullptr;
    pel::PlotWidget* plot = nullptr;
};

TEST_F(SerTabTest, OpenGoToClickTrimAndReopen) {
    const std::string path = writeRecording("sun_test.ser");
    openFile(path);

    // The open dialog, the labels and the fields.
    ASSERT_FALSE(dialogs->calls.empty());
    EXPECT_EQ(dialogs->calls.back().title, "Sélectionner fichier SER");
    EXPECT_EQ(dialogs->calls.back().filters, "Fichiers SER (*.SER)");
    EXPECT_EQ(text("ser_filename_lbl").toStdString(), path);
    EXPECT_EQ(window->state().working_dir, dir.path().string());
    EXPECT_EQ(edit("ser_trame_start_text")->text(), "1");
    EXPECT_EQ(edit("ser_trame_end_text")->text(), QString::number(kFrames));
    EXPECT_EQ(text("ser_frame_nb_lbl"), "1");
    EXPECT_EQ(view->frameCount(), kFrames);
    EXPECT_EQ(tab->FrameCount(), kFrames);
    // Frame 0 as stored: [y][x].
    ASSERT_EQ(view->image().rows, kH);
    ASSERT_EQ(view->image().cols, kW);
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(0, 7, 3));
    // The raw image from Complements, with the frame line on frame 0.
    EXPECT_TRUE(tab->flag_raw());
    EXPECT_EQ(text("ser_raw_filename_lbl").toStdString(), dir.file("Complements/_sun_test_raw.png"));
    EXPECT_EQ(raw->imageRect(), QRectF(0, 0, kFrames, kW));
    EXPECT_TRUE(raw->holdsItem(tab->v_bar()));
    EXPECT_FALSE(console().contains("non trouvé"));

    // Go to frame 17 (from 0): the frame, its label, the line on the raw image.
    show(17);
    EXPECT_EQ(view->currentIndex(), 17);
    EXPECT_EQ(text("ser_frame_nb_lbl"), "18");
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(17, 7, 3));
    EXPECT_EQ(tab->v_bar()->value(), 17);
    EXPECT_EQ(tab->v_bar()->labelText(), "18");

    // The pointer readout reads the frame shown.
    window->on_mouse_move(QPointF(7.5, 3.5));
    EXPECT_EQ(status(), QString("x : 8 , y : 4 , I : %1").arg(sample(17, 7, 3)));

    // Click column 9, row 5: status line, column label, profile, green line, red marker.
    click(view, QPointF(9.5, 5.5));
    EXPECT_EQ(status(), "X : 9 ; Y : 5");
    EXPECT_EQ(text("ser_posx_lbl"), "9");
    EXPECT_EQ(tab->ser_posx(), 9);
    std::vector<double> want;
    for (int y = 0; y < kH; ++y) want.push_back(sample(17, 9, y));
    EXPECT_EQ(curve(), want);
    EXPECT_EQ(plot->curve()->name, "Trame 17");
    EXPECT_EQ(plot->curve()->pen.color(), QColor(Qt::blue));
    auto* green = dynamic_cast<QGraphicsLineItem*>(tab->myline());
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->line(), QLineF(9, 0, 9, kH));
    EXPECT_EQ(green->pen().color(), QColor(0, 150, 0));
    auto* red = dynamic_cast<QGraphicsEllipseItem*>(tab->mypoint());
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(raw->holdsItem(red));
    EXPECT_EQ(red->rect().center(), QPointF(17, 9));
    EXPECT_EQ(red->pen().color(), QColor(250, 0, 0));

    // Next and previous column.
    press("ser_posx_next_btn");
    EXPECT_EQ(text("ser_posx_lbl"), "10");
    EXPECT_EQ(curve()[4], sample(17, 10, 4));
    press("ser_posx_prev_btn");
    press("ser_posx_prev_btn");
    EXPECT_EQ(text("ser_posx_lbl"), "8");
    EXPECT_EQ(curve()[4], sample(17, 8, 4));
    EXPECT_EQ(dynamic_cast<QGraphicsLineItem*>(tab->myline())->line().x1(), 8);

    // A frame change takes the green line away; the profile and the marker follow the frame.
    show(3);
    EXPECT_EQ(tab->myline(), nullptr);
    EXPECT_EQ(curve()[4], sample(3, 8, 4));

    // Trim frames 11 to 20 (from 1, both included) and reopen the new file.
    edit("ser_trame_start_text")->setText("11");
    edit("ser_trame_end_text")->setText("20");
    const std::string out = dir.file("part.ser");
    dialogs->answerFiles({QString::fromStdString(out)});
    trim();
    EXPECT_EQ(dialogs->calls.back().kind, "saveFile");
    EXPECT_EQ(dialogs->calls.back().title, "Sauver fichier ser");
    EXPECT_EQ(dialogs->calls.back().filters, "Fichiers ser (*.ser)");
    EXPECT_TRUE(console().contains(QString::fromStdString("write ser trim :  10\n" + out)));
    // The timestamps of the frames kept go with them.
    std::vector<std::uint64_t> kept;
    for (std::uint32_t i = 10; i < 20; ++i) kept.push_back(stamp(i));
    EXPECT_EQ(pel::ser::Serfile(out).trail(), kept);

    openFile(out);
    EXPECT_EQ(tab->FrameCount(), 10);
    EXPECT_EQ(edit("ser_trame_end_text")->text(), "10");
    EXPECT_EQ(view->frameCount(), 10);
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(10, 7, 3));  // frame 11 from 1
    show(9);
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(19, 7, 3));  // frame 20 from 1
    EXPECT_EQ(pel::ser::header_text(tab->recording()->header(), "Observer").substr(0, 3), "Ann");
    // No raw image for it: said, and the marker is not drawn; the profile still is.
    EXPECT_FALSE(tab->flag_raw());
    EXPECT_TRUE(console().contains(QString::fromStdString("Fichier non trouvé : " + dir.file("_part_raw.png"))));
    click(view, QPointF(2.5, 1.5));
    EXPECT_EQ(tab->mypoint(), nullptr);
    EXPECT_NE(tab->myline(), nullptr);
    EXPECT_EQ(curve()[0], sample(19, 2, 0));
}

TEST_F(SerTabTest, GoToBringsTheIndexIntoRange) {
    openFile(writeRecording("sun_100.ser", 100));
    EXPECT_EQ(edit("ser_trame_start_text")->text(), "1");
    EXPECT_EQ(edit("ser_trame_end_text")->text(), "100");
    EXPECT_EQ(text("ser_frame_nb_lbl"), "1");
    // Frames are numbered from 1 in every field of the tab, as the trim range counts them.
    struct Case { const char* typed; int index; };
    for (const Case& c : {Case{"250", 99}, Case{"-5", 0}, Case{" 42 ", 41}, Case{"abc", 41}, Case{"4.5", 41},
                          Case{"", 41}, Case{"0", 0}, Case{"1", 0}, Case{"100", 99}, Case{"99999999999999999999", 99}}) {
        goTo(c.typed);
        EXPECT_EQ(view->currentIndex(), c.index) << c.typed;
        EXPECT_EQ(text("ser_frame_nb_lbl"), QString::number(c.index + 1)) << c.typed;
    }
}

TEST_F(SerTabTest, TrimFieldsAreCheckedAndBroughtIntoRange) {
    const std::string src = writeRecording("sun_100.ser", 100);
    openFile(src);
    const auto saveDialogs = [&] {
        return std::count_if(dialogs->calls.begin(), dialogs->calls.end(), [](const auto& c) { return c.kind == "saveFile"; });
    };

    // Start 0 and end 500 become 1 and 100 before the save dialog; a cancel writes nothing.
    edit("ser_trame_start_text")->setText("0");
    edit("ser_trame_end_text")->setText("500");
    dialogs->answerCancel();
    trim();
    EXPECT_EQ(edit("ser_trame_start_text")->text(), "1");
    EXPECT_EQ(edit("ser_trame_end_text")->text(), "100");
    EXPECT_EQ(saveDialogs(), 1);
    // The dialog proposes the recording's name with "_trim" in the working directory.
    EXPECT_EQ(dialogs->calls.back().dir.toStdString(), dir.file("sun_100_trim.ser"));

    // Invalid starts: the message, no dialog, nothing written.
    for (const char* start : {"2.5", "-1", ""}) {
        edit("ser_trame_start_text")->setText(start);
        edit("ser_trame_end_text")->setText("abc");
        const QString before = console();
        trim();
        EXPECT_EQ(console().mid(before.size()),
                  "Valeur trame début doit etre entière et numérique\nValeur trame fin doit etre entière et numérique\n")
            << start;
    }
    EXPECT_EQ(saveDialogs(), 1);

    // A start beyond the end: refused with a line before a name is asked, nothing written.
    struct Refused {
        const char *start, *end;
        const char* line;
    };
    for (const Refused& r : {Refused{"60", "50", "Trame début après trame fin, aucun fichier écrit : 60 > 50\n"},
                             Refused{"101", "500",
                                     "Plage ramenée aux trames de l'enregistrement : 101 .. 100\n"
                                     "Trame début après trame fin, aucun fichier écrit : 101 > 100\n"}}) {
        edit("ser_trame_start_text")->setText(r.start);
        edit("ser_trame_end_text")->setText(r.end);
        const std::string empty = writeBytes(dir.file("empty.ser"), "kept");
        dialogs->answerFiles({QString::fromStdString(empty)});
        const QString before = console();
        trim();
        EXPECT_EQ(console().mid(before.size()), r.line);
        EXPECT_EQ(saveDialogs(), 1);
        EXPECT_EQ(readBytes(empty), "kept");
        dialogs->answers.clear();
    }
}

TEST_F(SerTabTest, TrimNamesGetTheirExtensionAndFailedWritesAreSaid) {
    openFile(writeRecording("sun_test.ser"));
    struct Case {
        const char* typed;    // the name given to the dialog, in the test folder
        const char* written;  // the file written, or nullptr when the write fails
    } cases[] = {{"cut", "cut.ser"}, {"cut2.ser", "cut2.ser"}, {"cut.v2.ser", "cut.v2.ser"},
                 {"no/such/folder/cut", nullptr}};
    for (const Case& c : cases) {
        edit("ser_trame_start_text")->setText("2");
        edit("ser_trame_end_text")->setText("4");
        dialogs->answerFiles({QString::fromStdString(dir.file(c.typed))});
        const QString before = console();
        trim();
        EXPECT_EQ(dialogs->calls.back().dir.toStdString(), dir.file("sun_test_trim.ser"));
        const QString said = console().mid(before.size());
        if (c.written) {
            EXPECT_EQ(said, QString::fromStdString("write ser trim :  3\n" + dir.file(c.written) + "\n"));
            EXPECT_EQ(pel::ser::Serfile(dir.file(c.written)).getLength(), 3);
        } else {
            EXPECT_TRUE(said.startsWith(QString::fromStdString("Erreur écriture fichier : " + dir.file(c.typed) + ".ser\n")))
                << said.toStdString();
            EXPECT_FALSE(said.contains("write ser trim"));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("cut")));
}

TEST_F(SerTabTest, ATrimOverItsOwnRecordingIsRefused) {
    const std::string path = writeRecording("sun_test.ser");
    const std::string kept = readBytes(path);
    openFile(path);
    edit("ser_trame_start_text")->setText("11");
    edit("ser_trame_end_text")->setText("20");
    dialogs->answerFiles({QString::fromStdString(path)});
    const QString before = console();
    trim();
    const QString said = console().mid(before.size());
    EXPECT_EQ(said.toStdString(), "cannot write " + path + ": it is the input " + path + "\n");
    EXPECT_EQ(readBytes(path), kept);
    EXPECT_EQ(view->frameCount(), kFrames);
}

TEST_F(SerTabTest, ProfileAndMarkerFollowTheFrameShown) {
    openFile(writeRecording("sun_test.ser"));
    // The middle column's profile from the start.
    EXPECT_TRUE(plot->curve());
    EXPECT_EQ(tab->ser_posx(), kW / 2);
    show(4);
    click(view, QPointF(9.5, 5.5));
    auto column = [&](int f) {
        std::vector<double> want;
        for (int y = 0; y < kH; ++y) want.push_back(sample(f, 9, y));
        return want;
    };
    auto follows = [&](int f, const char* how) {
        EXPECT_EQ(view->currentIndex(), f) << how;
        EXPECT_EQ(curve(), column(f)) << how;
        EXPECT_EQ(plot->curve()->name, QString("Trame %1").arg(f)) << how;
        auto* red = dynamic_cast<QGraphicsEllipseItem*>(tab->mypoint());
        ASSERT_NE(red, nullptr) << how;
        EXPECT_EQ(red->rect().center(), QPointF(f, 9)) << how;
        EXPECT_EQ(tab->ser_posx(), 9) << how;
    };
    follows(4, "click");
    show(21);
    follows(21, "go-to");
    QSlider* slider = nullptr;  // the frame slider under the picture
    for (QSlider* sl : view->findChildren<QSlider*>())
        if (sl->maximum() == kFrames - 1) slider = sl;
    ASSERT_NE(slider, nullptr);
    slider->setValue(8);
    follows(8, "slider");
    tab->v_bar()->setValue(13.2);
    emit tab->v_bar()->dragged(13.2);
    follows(13, "frame line");
    show(kFrames - 3);
    press("ser_play_btn");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isPlaying(); }, 5000));
    follows(kFrames - 1, "play");
}

TEST_F(SerTabTest, ARecordingWithoutRawImageClearsThePreviousOne) {
    openFile(writeRecording("sun_test.ser"));
    click(view, QPointF(9.5, 5.5));
    ASSERT_TRUE(raw->hasImage());
    ASSERT_NE(tab->mypoint(), nullptr);
    openFile(writeRecording("sun_bare.ser", 12, false));
    EXPECT_FALSE(tab->flag_raw());
    EXPECT_FALSE(raw->hasImage());
    EXPECT_EQ(text("ser_raw_filename_lbl"), "");
    EXPECT_FALSE(raw->holdsItem(tab->v_bar()));
    EXPECT_EQ(tab->mypoint(), nullptr);
    // The frames of the new recording change without the old marks coming back.
    show(5);
    EXPECT_FALSE(raw->holdsItem(tab->v_bar()));
    EXPECT_EQ(tab->mypoint(), nullptr);
    // A recording with its raw image shows it again, with its frame line.
    openFile(writeRecording("sun_test.ser"));
    EXPECT_TRUE(raw->hasImage());
    EXPECT_TRUE(raw->holdsItem(tab->v_bar()));
    EXPECT_EQ(text("ser_raw_filename_lbl").toStdString(), dir.file("Complements/_sun_test_raw.png"));
}

TEST_F(SerTabTest, ColumnsClicksAndTheFrameLine) {
    openFile(writeRecording("sun_test.ser"));
    // The middle column's profile at once; previous at column 0 and next at the last column do
    // nothing.
    EXPECT_TRUE(plot->curve());
    EXPECT_EQ(tab->ser_posx(), kW / 2);
    click(view, QPointF(0.5, 0.5));
    const auto first = curve();
    press("ser_posx_prev_btn");
    EXPECT_EQ(tab->ser_posx(), 0);
    EXPECT_EQ(curve(), first);
    click(view, QPointF(kW - 0.5, 0.5));
    EXPECT_EQ(tab->ser_posx(), kW - 1);
    const auto before = curve();
    press("ser_posx_next_btn");
    EXPECT_EQ(tab->ser_posx(), kW - 1);
    EXPECT_EQ(curve(), before);
    ASSERT_NE(tab->mypoint(), nullptr);

    // A click beside the picture: no marker, no status, the plot as it was.
    click(view, QPointF(kW - 0.5, 0.5));
    EXPECT_EQ(status(), QString("X : %1 ; Y : 0").arg(kW - 1));
    emit view->sceneMouseClicked(QPointF(kW + 3, 2), Qt::LeftButton);
    EXPECT_EQ(status(), "");
    EXPECT_EQ(tab->mypoint(), nullptr);
    EXPECT_EQ(curve(), before);

    // Dragging the frame line picks the frame under it; the line rests on that frame.
    tab->v_bar()->setValue(12.6);
    emit tab->v_bar()->dragged(12.6);
    EXPECT_EQ(view->currentIndex(), 12);
    EXPECT_EQ(text("ser_frame_nb_lbl"), "13");
    EXPECT_EQ(tab->v_bar()->value(), 12);
    EXPECT_EQ(tab->v_bar()->labelText(), "13");
    tab->v_bar()->setValue(-7);
    emit tab->v_bar()->dragged(-7);
    EXPECT_EQ(view->currentIndex(), 0);
    EXPECT_EQ(tab->v_bar()->value(), 0);
    tab->v_bar()->setValue(kFrames + 20.2);
    emit tab->v_bar()->dragged(kFrames + 20.2);
    EXPECT_EQ(view->currentIndex(), kFrames - 1);

    // Clicks in another tab are not the SER tab's.
    auto* tabs = w<QTabWidget>("tab_main");
    tabs->setCurrentIndex(tabs->currentIndex() == 0 ? 1 : 0);
    tab->on_mouse_click(QPointF(3.5, 3.5));
    EXPECT_NE(tab->ser_posx(), 3);
}

TEST_F(SerTabTest, PlayRunsToTheLastFrameAndStops) {
    openFile(writeRecording("sun_test.ser"));
    show(kFrames - 6);
    std::vector<int> seen;
    QObject::connect(view, &ImageView::frameChanged, [&](int f) { seen.push_back(f); });
    press("ser_play_btn");
    EXPECT_TRUE(view->isPlaying());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->isPlaying(); }, 5000));
    EXPECT_EQ(seen, (std::vector<int>{kFrames - 5, kFrames - 4, kFrames - 3, kFrames - 2, kFrames - 1}));
    EXPECT_EQ(text("ser_frame_nb_lbl"), QString::number(kFrames));
    EXPECT_EQ(tab->v_bar()->value(), kFrames - 1);

    show(0);
    press("ser_play_btn");
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->currentIndex() >= 2; }, 5000));
    press("ser_stop_btn");
    EXPECT_FALSE(view->isPlaying());
    const int stoppedAt = view->currentIndex();
    // Stopped means no frame is due any more: whatever was queued is delivered, and the frame
    // stays.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isPlaying());
    EXPECT_EQ(view->currentIndex(), stoppedAt);
}

TEST_F(SerTabTest, NothingBeforeAnOpenAndFailedOpensKeepTheRecording) {
    // Before any recording: clicks, columns, go-to, play and trim do nothing.
    const QString atStart = console();
    press("ser_posx_next_btn");
    show(3);
    press("ser_play_btn");
    edit("ser_trame_start_text")->setText("1");
    edit("ser_trame_end_text")->setText("2");
    trim();
    tab->on_mouse_click(QPointF(1, 1));
    EXPECT_EQ(tab->ser_posx(), 0);
    EXPECT_FALSE(view->hasImage());
    EXPECT_TRUE(dialogs->calls.empty());
    EXPECT_EQ(console().mid(atStart.size()), "Aucun fichier SER ouvert\n");

    // A cancelled dialog: nothing printed, the name cleared.
    const QString beforeOpen = console();
    dialogs->answerCancel();
    press("ser_open_btn");
    EXPECT_EQ(tab->file_ser(), "");
    EXPECT_EQ(console(), beforeOpen);

    const std::string good = writeRecording("sun_test.ser");
    openFile(good);
    show(5);
    // Not a SER file: the message and the reason; the recording shown stays.
    const std::string bad = writeBytes(dir.file("short.ser"), std::string(100, 'x'));
    openFile(bad);
    EXPECT_TRUE(console().contains(QString::fromStdString("Erreur ouverture fichier : " + bad + "\n")));
    EXPECT_TRUE(console().contains("SER file doesn't look like a good SER File"));
    EXPECT_EQ(tab->file_ser(), bad);
    EXPECT_EQ(text("ser_filename_lbl").toStdString(), bad);
    EXPECT_EQ(tab->FrameCount(), kFrames);
    EXPECT_EQ(view->currentIndex(), 5);
    EXPECT_EQ(tab->recording()->path(), good);

    // A header announcing more frames than the file holds: each missing index on its own line,
    // and they show the last frame held.
    SerBytes b;
    b.width = kW, b.height = kH, b.depth = 16, b.count = 5;
    const std::string cut = writeBytes(dir.file("cut.ser"), serFile(b, 3));
    openFile(cut);
    EXPECT_TRUE(console().contains("\n3\n4\n"));
    EXPECT_EQ(view->frameCount(), 5);
    show(4);
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(2, 7, 3));
}

TEST_F(SerTabTest, ARecordingCutShortWhileShownShowsBlackFrames) {
    const std::string path = writeRecording("sun_test.ser");
    openFile(path);
    // Another program cuts the file to its header and two frames.
    std::filesystem::resize_file(path, pel::ser::kSerHeaderSize + 2ull * kW * kH * 2);
    const QString before = console();
    show(20);
    EXPECT_EQ(text("ser_frame_nb_lbl"), "21");
    EXPECT_EQ(cv::countNonZero(view->image()), 0);
    show(21);
    const QString said = console().mid(before.size());
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();  // said once, not at every frame
    show(1);
    EXPECT_EQ(view->image().at<std::uint16_t>(3, 7), sample(1, 7, 3));
}

TEST_F(SerTabTest, EachFrameGetsItsOwnLevels) {
    // A scan starts on the dark sky: a dim frame must not be shown black by the levels of the
    // bright disk, nor the disk burnt out by those of the sky.
    SerBytes b;
    b.width = 8, b.height = 4, b.depth = 16, b.count = 41;
    std::string bytes = serHeader(b);
    for (int f = 0; f < 41; ++f)
        for (int s = 0; s < 32; ++s) putLE(bytes, f == 20 ? 30000 + s : 100 + s, 2);
    openFile(writeBytes(dir.file("dark.ser"), bytes));
    EXPECT_EQ(view->levels(), (pel::view::Levels{100, 131}));
    show(20);
    EXPECT_EQ(view->levels(), (pel::view::Levels{30000, 30031}));
    // Without levels per frame, automatic levels are those of the whole scan, on every frame.
    view->setLevelsPerFrame(false);
    view->autoLevels();
    EXPECT_EQ(view->levels(), (pel::view::Levels{100, 30031}));
    show(3);
    EXPECT_EQ(view->levels(), (pel::view::Levels{100, 30031}));
    view->setLevelsPerFrame(true);
    EXPECT_EQ(view->levels(), (pel::view::Levels{100, 131}));
}

TEST_F(SerTabTest, TooltipsSayHowFramesAreCounted) {
    EXPECT_TRUE(edit("ser_goto_frame_text")->toolTip().contains("à partir de 1"));
    EXPECT_TRUE(w<QLabel>("ser_frame_nb_lbl")->toolTip().contains("à partir de 1"));
    EXPECT_TRUE(edit("ser_trame_start_text")->toolTip().contains("à partir de 1"));
    EXPECT_TRUE(edit("ser_trame_end_text")->toolTip().contains("à partir de 1"));
}

TEST_F(SerTabTest, DemoScanShowsItsLineProfile) {
    const std::string path = pel::demo::write_demo_ser(dir.path().string());
    openFile(path);
    EXPECT_TRUE(tab->flag_raw());
    EXPECT_EQ(text("ser_raw_filename_lbl").toStdString(), dir.file("ser/Complements/_sun_101500_raw.png"));
    EXPECT_EQ(raw->imageRect(), QRectF(0, 0, 400, 1000));  // a column per frame, a row per slit pixel
    show(200);
    emit view->sceneMouseClicked(QPointF(500.5, 50.5), Qt::LeftButton);  // zoomed out: a screen pixel spans columns
    EXPECT_EQ(status(), "X : 500 ; Y : 50");
    // On the disk the absorption line is the darkest part of the profile.
    const std::vector<double> p = curve();
    ASSERT_EQ(p.size(), 200u);
    const auto core = std::min_element(p.begin(), p.end()) - p.begin();
    EXPECT_NEAR(core, 104, 16);
    EXPECT_GT(p[20], 3 * p[static_cast<std::size_t>(core)]);
    // A look at the tab as a user sees it, when asked for.
    if (const QByteArray shot = qgetenv("PELORIN_SER_SCREENSHOT"); !shot.isEmpty()) window->grab().save(shot);
}
