// The pixel readout of the status bar, through the window's handler.
#include <QStatusBar>
#include <QTabWidget>
#include <opencv2/core.hpp>

#include "app/pointer_readout.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "gui_fixture.h"
#include "widgets/image_view.h"

using namespace pel::testing;

namespace {
// Returns the index of the first tab whose visible text equals `title`, or -1 when no tab has it.
// Titles follow the installed language, so callers pass the text as shown.
int tabOf(QTabWidget* tabs, const QString& title) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == title) return i;
    return -1;
}
}  // namespace

class Readout : public GuiTest {
protected:
    // Each test starts with the window open, so `window` and the named-widget lookups are ready.
    void SetUp() override { open(); }
    // Shows `image` (as stored) in a view, the way tools do.
    pel::ImageView* show(const char* view, const cv::Mat& image) {
        auto* v = w<pel::ImageView>(view);
        v->setImage(image);
        return v;
    }
    // The readout depends on the current tab. So the tab is selected by title first, then the
    // handler is called directly with the scene point, and the status bar text is returned.
    QString move(const QString& tab, QPointF p) {
        auto* tabs = w<QTabWidget>("tab_main");
        tabs->setCurrentIndex(tabOf(tabs, tab));
        window->on_mouse_move(p);
        return window->statusBar()->currentMessage();
    }
};

TEST_F(Readout, GreyColourAndFloatValues) {
    // A 4-row by 6-column 16-bit image filled with 5, with only pixel (0,0) set to 812. The point
    // (0.2, 0.7) floors to column 0, row 0, and the readout shows it one-based as x : 1 , y : 1.
    cv::Mat grey(4, 6, CV_16U, cv::Scalar(5));
    grey.at<std::uint16_t>(0, 0) = 812;
    show("proc_view", grey);
    EXPECT_EQ(move("Traitements", {0.2, 0.7}), "x : 1 , y : 1 , I : 812");

    cv::Mat colour(8, 6, CV_8UC3, cv::Scalar(0, 0, 0));
    colour.at<cv::Vec3b>(6, 4) = cv::Vec3b(10, 20, 30);  // row 6, column 4, planes in index order
    show("mosa_image_view", colour);
    // (4.5, 6.5) floors to column 4, row 6, shown as 5, 7. R is read from plane 0, so the values
    // come out in the order they were stored.
    EXPECT_EQ(move("Mosa", {4.5, 6.5}), "x : 5 , y : 7 , R : 10 , G : 20 , B : 30");

    // Float values are truncated toward zero. 12.7 shows 12 and -3.9 shows -3; flooring would have
    // given -4.
    cv::Mat f = (cv::Mat_<float>(1, 2) << 12.7f, -3.9f);
    show("mag_img_view", f);
    EXPECT_EQ(move("Magnet", {0.5, 0.5}), "x : 1 , y : 1 , I : 12");
    EXPECT_EQ(move("Magnet", {1.5, 0.5}), "x : 2 , y : 1 , I : -3");

    show("stack_image_view", colour);  // colour in the stacking view: one intensity
    // Only plane 0 (10) is shown.
    EXPECT_EQ(move("Stack", {4.5, 6.5}), "x : 5 , y : 7 , I : 10");
}

TEST_F(Readout, OutsideKeepsInsideButPastTheEdgeClears) {
    show("proc_view", cv::Mat(4, 6, CV_8U, cv::Scalar(9)));
    // (5.5, 3.5) is the last pixel, column 5 and row 3, shown as 6, 4.
    EXPECT_EQ(move("Traitements", {5.5, 3.5}), "x : 6 , y : 4 , I : 9");
    EXPECT_EQ(move("Traitements", {-2, 1}), "x : 6 , y : 4 , I : 9");  // beside the picture: kept
    EXPECT_EQ(move("Traitements", {2, 40}), "x : 6 , y : 4 , I : 9");
    EXPECT_EQ(move("Traitements", {6.0, 1.0}), "");  // on the right edge: maps to column 6, past the last
    EXPECT_EQ(move("Traitements", {1, 1}), "x : 2 , y : 2 , I : 9");
    // y = 4.0 floors to row 4, one past the last row 3, so the message is cleared.
    EXPECT_EQ(move("Traitements", {1.5, 4.0}), "");
}

// Switching tabs clears a readout that a move had written.
TEST_F(Readout, ClearedWhenTheTabChanges) {
    show("proc_view", cv::Mat(4, 6, CV_8U, cv::Scalar(9)));
    EXPECT_EQ(move("Traitements", {1, 1}), "x : 2 , y : 2 , I : 9");
    auto* tabs = w<QTabWidget>("tab_main");
    tabs->setCurrentIndex(tabOf(tabs, "Stack"));
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
}

TEST_F(Readout, AnimationCountsFromZeroWithoutValue) {
    show("anim_image_view", cv::Mat(5, 5, CV_8U, cv::Scalar(1)));
    // Here coordinates are zero-based with no value: (4.9, 2.2) floors to 4, 2.
    EXPECT_EQ(move("Animation", {0.3, 0.9}), "X : 0 ; Y : 0");
    EXPECT_EQ(move("Animation", {4.9, 2.2}), "X : 4 ; Y : 2");
}

TEST_F(Readout, SerFollowsTheFrameShown) {
    const int sizes[] = {3, 2, 4};  // frames x rows x columns
    // Each element at (f, y, x) holds 1000*f + 10*x + y. Frame 0 at x 3, y 1 gives 31; frame 2
    // gives 2031.
    cv::Mat volume(3, sizes, CV_16U);
    for (int f = 0; f < 3; ++f)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y) volume.at<std::uint16_t>(f, y, x) = static_cast<std::uint16_t>(1000 * f + 10 * x + y);
    auto* ser = w<pel::ImageView>("ser_view");
    ser->setImageStack(volume);
    // The stack starts on frame 0.
    EXPECT_EQ(move("SER", {3.5, 1.5}), "x : 4 , y : 2 , I : 31");
    ser->setCurrentIndex(2);
    EXPECT_EQ(move("SER", {3.5, 1.5}), "x : 4 , y : 2 , I : 2031");
}

TEST_F(Readout, EnglishProcessingTitleAndOtherTabsDoNothing) {
    show("proc_view", cv::Mat(2, 2, CV_8U, cv::Scalar(7)));
    auto* tabs = w<QTabWidget>("tab_main");
    tabs->setTabText(7, "Processing");  // as the English catalogue shows it
    // The tab is recognised under its translated title too.
    EXPECT_EQ(move("Processing", {0.5, 0.5}), "x : 1 , y : 1 , I : 7");
    // No readout there: the tab change cleared the last one, and a move writes none.
    EXPECT_EQ(move("Grille", {1.5, 1.5}), "");
    EXPECT_EQ(move("Sélection", {1.5, 1.5}), "");
}

TEST_F(Readout, PointerMovesOverTheViewReachTheHandler) {
    // The tab is chosen by index, not by title, so only the view's own signal drives the readout.
    auto* v = show("stack_image_view", cv::Mat(50, 50, CV_8U, cv::Scalar(3)));
    w<QTabWidget>("tab_main")->setCurrentIndex(0);
    // Emitting the view's signal must reach the same handler that `move` calls directly.
    emit v->sceneMouseMoved(QPointF(10.5, 20.5));
    EXPECT_EQ(window->statusBar()->currentMessage(), "x : 11 , y : 21 , I : 3");
}

// Export goes through the window's dialogs and starts in the working directory. exportAsked
// reports whether a file was written, so with the one scripted answer used up, the second call
// returns false.
TEST_F(Readout, ViewExportAsksThroughTheWindowDialogs) {
    auto* v = show("grid_view", cv::Mat(30, 40, CV_16U, cv::Scalar(1000)));
    window->state().working_dir = dir.path().string();
    const std::string out = dir.file("grille.png");
    dialogs->answerFiles({QString::fromStdString(out)});
    EXPECT_TRUE(v->exportAsked());
    ASSERT_EQ(dialogs->calls.size(), 1u);
    EXPECT_EQ(dialogs->calls[0].kind, "saveFile");
    EXPECT_EQ(dialogs->calls[0].dir.toStdString(), dir.path().string());
    EXPECT_TRUE(pel::file_exist(out));
    EXPECT_FALSE(v->exportAsked());  // no answer left: cancelled
}
