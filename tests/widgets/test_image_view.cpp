// The image view driven offscreen: orientation, levels, frames, overlay, links and export.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QGraphicsView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <opencv2/core.hpp>

#include <memory>

#include "common/temp_dir.h"
#include "widgets/image_view.h"
#include "widgets/levels_histogram.h"
#include "widgets/plot_widget.h"

namespace {

// Returns the one QApplication that every widget test needs, creating it on the first call. argc
// and argv are function-local statics because QApplication keeps a reference to argc, so they must
// outlive the application object.
QApplication& app() {
    static int argc = 1;
    static char name[] = "test_widgets";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among the other statics at exit is not safe.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

struct ViewTest : ::testing::Test {
    // The comma expression calls app() before the view is built, since no widget can exist without
    // a QApplication. holder must stay declared before view: members are initialised in
    // declaration order, and view binds to *holder.
    ViewTest() : holder((app(), std::make_unique<pel::ImageView>())), view(*holder) {
        // A fixed size and show() give the view a real, laid-out viewport. Fitting, the mapping of
        // mouse positions to the scene and the wheel zoom below all depend on that.
        view.resize(400, 300);
        view.show();
    }
    std::unique_ptr<pel::ImageView> holder;
    pel::ImageView& view;
};

}  // namespace

TEST_F(ViewTest, ShowsTheImageAsStored) {
    // A 3 x 2 picture (3 columns, 2 rows) whose pixel (x=2, y=0) is bright, row 0 at the top.
    cv::Mat image(2, 3, CV_16U, cv::Scalar(0));
    // Pixel (x=2, y=0) is set through at(row, col), so the bright value lands in the top row and
    // the rightmost column.
    image.at<std::uint16_t>(0, 2) = 1000;
    view.setImage(image);
    EXPECT_EQ(view.imageRect(), QRectF(0, 0, 3, 2));
    // The first image is levelled from its own data range, here min 0 and max 1000. The bright
    // pixel therefore renders as 255 and the zeros as 0.
    EXPECT_EQ(view.levels(), (pel::view::Levels{0, 1000}));
    const QImage img = view.renderImage();
    ASSERT_EQ(img.size(), QSize(3, 2));
    EXPECT_EQ(qGray(img.pixel(2, 0)), 255);  // top right
    EXPECT_EQ(qGray(img.pixel(0, 1)), 0);
    // Scene and image coordinates coincide, with no row flip or half-pixel offset.
    EXPECT_EQ(view.mapSceneToImage(QPointF(2.5, 0.2)), QPointF(2.5, 0.2));
    EXPECT_EQ(view.image().data, image.data);  // shown without a copy
}

TEST_F(ViewTest, LevelsKeptOrRecomputed) {
    // The image is 50 everywhere plus 100 on the diagonal, so its range is {50, 150}. With both
    // flags false, the levels set by hand survive the next setImage below. The first picture is
    // still levelled and fitted, which puts the centre of the 4-wide image at x = 2.
    view.setImage(cv::Mat(4, 4, CV_8U, cv::Scalar(50)) + cv::Mat::eye(4, 4, CV_8U) * 100, false, false);
    EXPECT_EQ(view.levels(), (pel::view::Levels{50, 150}));  // a first picture is levelled anyway
    EXPECT_NEAR(view.viewRange().center().x(), 2.0, 1e-9);  // and fitted
    QSignalSpy spy(&view, &pel::ImageView::levelsChanged);
    view.setLevels(60, 70);
    EXPECT_EQ(spy.count(), 1);
    view.setImage(cv::Mat(4, 4, CV_8U, cv::Scalar(200)), false, false);
    EXPECT_EQ(view.levels(), (pel::view::Levels{60, 70}));
    // The new value 200 lies above the kept high level 70, so it clips to white.
    EXPECT_EQ(qGray(view.renderImage().pixel(0, 0)), 255);
    view.autoLevels();  // a flat image still gets a usable range
    // The data range of this flat image would be 200 to 200. The high level comes out one unit
    // higher, giving {200, 201}.
    EXPECT_EQ(view.levels(), (pel::view::Levels{200, 201}));
    // The histogram panel drags the same levels.
    emit view.histogramPanel()->levelsDragged(10, 20);
    EXPECT_EQ(view.levels(), (pel::view::Levels{10, 20}));
}

TEST_F(ViewTest, ColourAndFloatImages) {
    // cv::Scalar(255, 0, 0) fills plane 0, and the view renders plane 0 as the red channel. Planes
    // are therefore not treated as BGR.
    cv::Mat rgb(2, 2, CV_8UC3, cv::Scalar(255, 0, 0));  // plane 0 shows as red
    rgb.at<cv::Vec3b>(1, 1) = cv::Vec3b(0, 0, 0);
    view.setImage(rgb);
    QImage img = view.renderImage();
    EXPECT_EQ(img.pixel(0, 0), qRgb(255, 0, 0));
    cv::Mat f = (cv::Mat_<float>(1, 2) << -1.5f, 2.5f);
    view.setImage(f);
    // Float images are levelled from their own minimum and maximum, negative values included.
    EXPECT_EQ(view.levels(), (pel::view::Levels{-1.5, 2.5}));
    img = view.renderImage();
    EXPECT_EQ(qGray(img.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(img.pixel(1, 0)), 255);
    // Two-channel images have no display mapping and are rejected with std::invalid_argument.
    EXPECT_THROW(view.setImage(cv::Mat(2, 2, CV_8UC2)), std::invalid_argument);
}

TEST_F(ViewTest, FrameStackSliderAndIndexClamping) {
    const int sizes[] = {3, 2, 4};  // frames x rows x columns
    cv::Mat volume(3, sizes, CV_16U);
    for (int f = 0; f < 3; ++f)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y) volume.at<std::uint16_t>(f, y, x) = static_cast<std::uint16_t>(100 * f + 10 * x + y);
    // The play button has its icon once the frame axis shows, Stop while playing.
    auto* playButton = view.findChild<QToolButton*>();
    ASSERT_NE(playButton, nullptr);
    QSignalSpy frames(&view, &pel::ImageView::frameChanged);
    view.setImageStack(volume);
    EXPECT_FALSE(playButton->icon().isNull());
    // The icon's cacheKey identifies the Play icon, so the check after play() can see that a
    // different icon replaced it.
    const qint64 playIcon = playButton->icon().cacheKey();
    EXPECT_EQ(view.frameCount(), 3);
    EXPECT_EQ(view.imageRect(), QRectF(0, 0, 4, 2));
    // Levels come from all frames together: 0 in frame 0 up to 231 in frame 2.
    EXPECT_EQ(view.levels(), (pel::view::Levels{0, 231}));  // over all frames
    // Out-of-range indices clamp: 7 becomes the last index 2, and -4 below becomes 0.
    view.setCurrentIndex(7);
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_EQ(view.image().at<std::uint16_t>(1, 3), 231);
    view.setCurrentIndex(-4);
    EXPECT_EQ(view.currentIndex(), 0);
    // frameChanged fires once for setImageStack and once for each clamped move. Three emissions
    // means each call that changed the frame emitted exactly once.
    EXPECT_EQ(frames.count(), 3);  // set, to 2, back to 0
    view.play(1000);
    EXPECT_TRUE(view.isPlaying());
    EXPECT_NE(playButton->icon().cacheKey(), playIcon);
    // qWaitFor spins the event loop, so the playback timer can run. Playing must reach frame 2 and
    // stop within two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isPlaying(); }, 2000));  // stops by itself at the last frame
    EXPECT_EQ(view.currentIndex(), 2);
    EXPECT_FALSE(playButton->icon().isNull());
}

TEST_F(ViewTest, KeysAndLevelsPerFrameOnAStack) {
    // Three frames of 2 x 4, frame f holding 100 f + 10 x + y.
    const int sizes[] = {3, 2, 4};
    cv::Mat volume(3, sizes, CV_16U);
    for (int f = 0; f < 3; ++f)
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 2; ++y) volume.at<std::uint16_t>(f, y, x) = static_cast<std::uint16_t>(100 * f + 10 * x + y);
    // Per-frame levels are switched on before the stack is set, so frame 0 gets its own range. It
    // spans 0 at (0, 0) to 31 at (x=3, y=1).
    view.setLevelsPerFrame(true);
    view.setImageStack(volume);
    EXPECT_EQ(view.levels(), (pel::view::Levels{0, 31}));  // frame 0's own
    auto* canvas = view.findChild<QGraphicsView*>();
    QTest::keyClick(canvas, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 1);
    // After one Right key, frame 1 holds 100 to 131 and the levels follow it.
    EXPECT_EQ(view.levels(), (pel::view::Levels{100, 131}));
    QTest::keyClick(canvas, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), 2);
    // Levels dragged by hand hold from frame to frame, until levels are automatic again.
    emit view.histogramPanel()->levelsDragged(150, 260);
    QTest::keyClick(canvas, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex(), 0);
    // Levels dragged on frame 2 are kept on frame 0, so the per-frame recompute is suspended.
    EXPECT_EQ(view.levels(), (pel::view::Levels{150, 260}));
    view.autoLevels();
    // autoLevels resumes per-frame levelling, which restores frame 0's own {0, 31}.
    EXPECT_EQ(view.levels(), (pel::view::Levels{0, 31}));
    // Space plays and pauses; Shift with an arrow is not a step.
    QTest::keyClick(canvas, Qt::Key_Space);
    EXPECT_TRUE(view.isPlaying());
    QTest::keyClick(canvas, Qt::Key_Space);
    EXPECT_FALSE(view.isPlaying());
    view.setCurrentIndex(0);
    QTest::keyClick(canvas, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(view.currentIndex(), 0);
}

TEST_F(ViewTest, OverlayItemsAndExportWithOverlay) {
    view.setImage(cv::Mat(10, 20, CV_8U, cv::Scalar(0)));
    auto* line = view.addLine(QLineF(0, 5, 20, 5), QPen(QColor(0, 255, 0), 1));
    view.addRect(QRectF(2, 2, 4, 4), QPen(Qt::red));
    view.addCircle(QRectF(10, 2, 6, 6), QPen(Qt::blue));
    view.addPolyline(QPolygonF({QPointF(1, 1), QPointF(3, 8)}), QPen(Qt::white));
    auto* text = view.addText("P = 1", QPointF(1, 1), Qt::yellow, QFont(), QPointF(0, 0));
    // The text ignores view transformations, so it keeps its size at any zoom.
    EXPECT_TRUE(text->flags() & QGraphicsItem::ItemIgnoresTransformations);
    pel::testing::TempDir dir;
    const QString out = QString::fromStdString(dir.file("view.png"));
    // Exporting at height 40 scales the 20 x 10 picture by 4, giving 80 x 40. Overlay items are
    // drawn into the output.
    ASSERT_TRUE(view.exportImage(out, 40));
    QImage img(out);
    ASSERT_EQ(img.size(), QSize(80, 40));  // 20 x 10 picture at height 40
    int green = 0;  // the green line at scene y = 5, output row 20
    // Scene point (17.5, 5) lies on the green line at output (70, 20). Rows 19 to 21 are scanned
    // because a 1-pixel pen scaled by 4 may be smoothed across neighbouring rows.
    for (int y = 19; y <= 21; ++y) green = std::max(green, qGreen(img.pixel(70, y)));
    EXPECT_GT(green, 100);
    view.removeItem(line);
    EXPECT_FALSE(view.holdsItem(line));
    view.clearOverlay();
    // After removeItem and clearOverlay, only the picture item is left in the scene.
    EXPECT_EQ(view.scene()->items().size(), 1);  // only the picture
    // An unwritable path makes exportImage return false.
    EXPECT_FALSE(view.exportImage(QString::fromStdString(dir.file("no/such/dir/x.png"))));
}

TEST_F(ViewTest, InfiniteLineLabelAndRoi) {
    view.setImage(cv::Mat(30, 50, CV_8U, cv::Scalar(0)));
    // An angle of 90 gives a vertical line, as isVertical confirms below.
    pel::InfiniteLine* bar = view.addInfiniteLine(12.4, 90, QPen(QColor(250, 250, 0, 96), 4), true);
    pel::InfiniteLine::LabelOptions o;
    o.position = 0.1;
    bar->setLabel("{value}", o);
    // The "{value}" template shows the value rounded to a whole number: 12.4 gives 12, and 30.6
    // after setValue gives 31.
    EXPECT_EQ(bar->labelText(), "12");
    QSignalSpy dragged(bar, &pel::InfiniteLine::dragged);
    bar->setValue(30.6);
    EXPECT_EQ(bar->labelText(), "31");
    // Plain label text replaces the template, so later values no longer show.
    bar->setLabelText("frame");
    EXPECT_EQ(bar->labelText(), "frame");
    EXPECT_TRUE(bar->isVertical());

    // The region reaches past the 50 x 30 picture. setRect below must still report exactly the
    // rectangle it is given, and emit regionChanged once.
    pel::RectRoi* roi = view.addRectRoi(QRectF(40.7, 10.2, 99.6, 50.5));
    QSignalSpy changed(roi, &pel::RectRoi::regionChanged);
    roi->setRect(QRectF(1, 2, 3, 4));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(roi->rect(), QRectF(1, 2, 3, 4));
    roi->setResizable(false);
    EXPECT_FALSE(roi->isResizable());
}

TEST_F(ViewTest, PointerSignalsInSceneCoordinates) {
    view.setImage(cv::Mat(100, 100, CV_8U, cv::Scalar(0)));
    QSignalSpy moved(&view, &pel::ImageView::sceneMouseMoved);
    QWidget* viewport = view.findChild<QGraphicsView*>()->viewport();
    // The range is read before the mouse moves, so the comparison uses the fitted view.
    const QRectF r = view.viewRange();
    // The centre of the viewport shows the centre of the fitted picture.
    QTest::mouseMove(viewport, viewport->rect().center());
    // qWaitFor runs the event loop until the move signal arrives, for at most five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return moved.count() >= 1; }, 5000));
    ASSERT_GE(moved.count(), 1);
    const QPointF p = moved.last().at(0).toPointF();
    EXPECT_NEAR(p.x(), r.center().x(), 1.0);
    EXPECT_NEAR(p.y(), r.center().y(), 1.0);
}

TEST_F(ViewTest, LinkedViewsFollowEachOther) {
    pel::ImageView other;
    other.resize(400, 300);
    other.show();
    view.setImage(cv::Mat(200, 200, CV_8U, cv::Scalar(0)));
    other.setImage(cv::Mat(200, 200, CV_8U, cv::Scalar(0)));
    // Only this view is linked to the other. The checks below show that range changes still travel
    // in both directions.
    view.setXLink(&other);
    view.setYLink(&other);
    other.setRange(QRectF(10, 20, 40, 40));
    // Setting the other view's range moves this one to the same centre and width.
    EXPECT_NEAR(view.viewRange().center().x(), other.viewRange().center().x(), 1e-9);
    EXPECT_NEAR(view.viewRange().center().y(), other.viewRange().center().y(), 1e-9);
    EXPECT_NEAR(view.viewRange().width(), other.viewRange().width(), 1e-6);
    view.setRange(QRectF(100, 100, 50, 50));
    // A range set here reaches the other view: the range 100 to 150 has its centre at 125.
    EXPECT_NEAR(other.viewRange().center().x(), 125, 1e-9);
}

TEST_F(ViewTest, AspectFreeRangeAndHiddenPanels) {
    view.setImage(cv::Mat(3000, 1000, CV_8U, cv::Scalar(0)));
    view.setAspectLocked(false);
    // With the aspect unlocked, a padding of 0.0 gives exactly the requested 800 x 1500 range,
    // although the viewport is 400 x 300.
    view.setRange(QRectF(200, 0, 800, 1500), 0.0);
    const QRectF r = view.viewRange();
    EXPECT_NEAR(r.left(), 200, 1e-6);
    EXPECT_NEAR(r.width(), 800, 1e-6);
    EXPECT_NEAR(r.height(), 1500, 1e-6);
    // Hiding the buttons also hides the histogram panel. The panel can still be shown again on its
    // own.
    view.hideButtons(true);
    EXPECT_FALSE(view.isHistogramVisible());
    EXPECT_TRUE(view.roiButton()->isHidden());
    view.setHistogramVisible(true);
    EXPECT_TRUE(view.isHistogramVisible());
}

TEST_F(ViewTest, ClickWheelZoomAndRoiDragWithTheMouse) {
    view.setImage(cv::Mat(100, 200, CV_8U, cv::Scalar(0)));
    QWidget* viewport = view.findChild<QGraphicsView*>()->viewport();
    auto* canvas = view.findChild<QGraphicsView*>();
    QSignalSpy clicked(&view, &pel::ImageView::sceneMouseClicked);
    const QPoint centre = viewport->rect().center();
    // A click at the viewport centre lands on the centre of the fitted 200 x 100 picture, at scene
    // (100, 50).
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
    ASSERT_EQ(clicked.count(), 1);
    const QPointF p = clicked.front().at(0).toPointF();
    EXPECT_NEAR(p.x(), 100, 1.5);
    EXPECT_NEAR(p.y(), 50, 1.5);

    // One wheel notch zooms by 1.2 about the pointer: the point under it stays.
    const double before = view.viewRange().width();
    const QPoint at = centre + QPoint(60, 20);
    const QPointF under = canvas->mapToScene(at);
    QWheelEvent wheel(at, viewport->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    // A delta of 120 is one notch: the visible width shrinks by the factor 1.2.
    EXPECT_NEAR(view.viewRange().width(), before / 1.2, 1e-6);
    EXPECT_NEAR(canvas->mapToScene(at).x(), under.x(), 1.0);

    // Dragging inside the region moves it; dragging elsewhere pans the picture.
    view.autoRange();
    pel::RectRoi* roi = view.addRectRoi(QRectF(40, 20, 40, 40));
    const QPoint inside = canvas->mapFromScene(QPointF(55, 35));
    QTest::mousePress(viewport, Qt::LeftButton, {}, inside);
    QTest::mouseMove(viewport, inside + QPoint(30, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, inside + QPoint(30, 0));
    // A 30-pixel drag from inside moves the region's left edge from 40 to past 45. The unchanged
    // width shows that it moved rather than resized.
    EXPECT_GT(roi->rect().left(), 45);
    EXPECT_DOUBLE_EQ(roi->rect().width(), 40);
    const QPointF centreBefore = view.viewRange().center();
    const QPoint outside = canvas->mapFromScene(QPointF(190, 90));
    QTest::mousePress(viewport, Qt::LeftButton, {}, outside);
    QTest::mouseMove(viewport, outside + QPoint(-40, 0));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, outside + QPoint(-40, 0));
    // A drag outside the region pans instead: moving the pointer left shifts the visible centre to
    // the right.
    EXPECT_GT(view.viewRange().center().x(), centreBefore.x() + 5);
}

TEST_F(ViewTest, PlotWidgetShowsFourAxesAndOneCurve) {
    using pel::PlotAxis;
    pel::PlotWidget plot;
    // Styles set before the drawing is made are handed over to it.
    plot.setBackground(Qt::white);
    plot.styleAxis(PlotAxis::Left, QPen(Qt::black, 2), Qt::black);
    // Styling alone does not build the drawing. The first axisVisible query builds it, and the
    // styles set earlier are applied to it then.
    EXPECT_FALSE(plot.drawn());
    for (PlotAxis a : {PlotAxis::Left, PlotAxis::Bottom, PlotAxis::Right, PlotAxis::Top}) EXPECT_TRUE(plot.axisVisible(a));
    EXPECT_TRUE(plot.drawn());
    plot.setCurve({0, 1, 2}, {5, 7, 6}, QPen(Qt::blue));
    plot.setCurve({0, 1, 2, 3}, {1, 2, 3, 9}, QPen(Qt::red), "Trame 3");
    // A second setCurve replaces the first curve instead of adding one, so only the red curve
    // remains.
    EXPECT_EQ(plot.graphCount(), 1);
    const auto curve = plot.curve();
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->y, (std::vector<double>{1, 2, 3, 9}));
    EXPECT_EQ(curve->name, "Trame 3");
    EXPECT_EQ(curve->pen.color(), QColor(Qt::red));
    // The left axis reaches the curve's maximum of 9, and the right axis copies that range.
    EXPECT_DOUBLE_EQ(plot.axisRange(PlotAxis::Left).second, 9);
    EXPECT_DOUBLE_EQ(plot.axisRange(PlotAxis::Right).second, 9);  // the right axis follows the left
    plot.clearCurve();
    EXPECT_EQ(plot.graphCount(), 0);
    EXPECT_FALSE(plot.curve());
}
