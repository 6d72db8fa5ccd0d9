#pragma once
// ImageView: the program's image display.
//
// Images arrive as they are stored (indexed [row][column], row 0 at the top, x = column, y = row;
// colour planes as the cv::Mat's channels, plane 0 shown as red) and are drawn that way up,
// without a copy. Scene coordinates are image pixels: pixel (x, y) covers the square
// [x, x+1) x [y, y+1).
//
// Pixel types: CV_8U, CV_16U, CV_16S, CV_32S, CV_32F, CV_64F; 1 plane (grey) or 3 / 4 planes
// (colour, the fourth ignored). Display levels map values to grey through a lookup table for
// 8- and 16-bit data (fast enough to drag the levels of a 4096 x 4096 image) and linearly for
// the rest. A stack of frames (a 3-D array frames x rows x columns) gets a frame slider and
// playback.
//
// The picture can be zoomed (wheel), panned (drag) and fitted (double click); overlay items
// follow it, except texts, which keep their screen size. Two views can be linked so that
// panning and zooming one moves the other alike.

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QWidget>
#include <opencv2/core.hpp>
#include <string>

#include <functional>
#include <vector>

#include "widgets/key_stepping.h"
#include "widgets/view_items.h"
#include "widgets/view_math.h"

class QGraphicsScene;
class QGraphicsItem;
class QPushButton;
class QSlider;
class QToolButton;
class QLabel;
class QTimer;
class QMenu;

namespace pel {

class ImageCanvas;
class ImageItem;
class LevelsHistogram;

class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr);
    ~ImageView() override;

    // ---- image
    // Shows one image (as stored). autoRange fits it in the view, otherwise zoom and pan
    // stay; autoLevels sets the automatic levels (the image's minimum and maximum, or its
    // percentiles, see setLevelsTail), otherwise they stay.
    // The first picture of an empty view is always fitted and levelled. The view shares the
    // array's data (no copy). An empty array clears the view. Throws std::invalid_argument for
    // unsupported arrays.
    void setImage(const cv::Mat& viewArray, bool autoRange = true, bool autoLevels = true);
    // Reads a PNG or JPEG file and shows it, keeping zoom and pan and fitting the levels; on a
    // read failure prints the reason and returns false (the view keeps what it showed).
    bool showImageFile(const std::string& fileName);
    // Shows a stack of frames: a 3-D single-plane array of sizes {frames, rows, columns}. Frame 0
    // becomes current; the slider runs over all frames.
    void setImageStack(const cv::Mat& volume, bool autoRange = true, bool autoLevels = true);
    // Shows a stack of `count` frames made one at a time: `frameAt(i)` returns frame i (a 2-D
    // single-plane array as stored, every frame of the same size and type) when it is
    // shown, so that a recording far larger than memory plays without being loaded. Only the
    // frame shown is held. Levels are fitted to each frame shown when levels per frame are on
    // (setLevelsPerFrame), else to an even sample of frames (at most kLevelSampleFrames, first
    // and last included). Frame 0 becomes current. A frame the source
    // cannot give (it throws, or returns another size or type) shows as zeros. Throws
    // std::invalid_argument when frame 0 is not a usable array.
    using FrameSource = std::function<cv::Mat(int index)>;
    static constexpr int kLevelSampleFrames = 9;
    void setFrameSource(int count, FrameSource frameAt, bool autoRange = true, bool autoLevels = true);
    void clear();
    bool hasImage() const;
    // The array shown, as given (for a stack, the current frame). Shared with the caller's data.
    const cv::Mat& image() const { return viewArray_; }
    // The stack given to setImageStack (empty otherwise, also for a frame source).
    const cv::Mat& frameVolume() const { return volume_; }
    // Scene rectangle covered by the picture: (0, 0, columns, rows).
    QRectF imageRect() const;
    // Scene position to image coordinates (x = column, y = row, fractional).
    QPointF mapSceneToImage(QPointF scenePos) const;

    // ---- frames
    int frameCount() const;
    int currentIndex() const { return frame_; }
    // Brings the index into range; emits frameChanged when the frame changes.
    void setCurrentIndex(int index);
    // Plays from the current frame at `fps` frames per second, stopping at the last frame;
    // 0 stops.
    void play(double fps);
    bool isPlaying() const;
    // Frames per second of the frame bar's play button and of the Space key (25 at first).
    void setPlaybackFps(double fps) { playFps_ = fps; }
    double playbackFps() const { return playFps_; }

    // ---- keys
    // Left / Right (or Up / Down), Home and End step through the frames of a stack, Space
    // plays or pauses them (key_stepping.h). A view that shows the images of a list steps the
    // list instead: give it that list's stepper. An empty stepper goes back to the frames.
    void setKeyStepper(KeyStepper stepper) { keyStepper_ = std::move(stepper); }
    // Runs a key as pressed in the picture; true when it stepped or played.
    bool stepKey(int key, Qt::KeyboardModifiers modifiers);

    // ---- levels
    void setLevels(double lo, double hi);
    view::Levels levels() const { return levels_; }
    // Levels back to automatic: those of the picture shown (of the stack, for a stack without
    // levels per frame).
    void autoLevels();
    // How automatic levels are chosen: 0 the minimum and maximum; p > 0 black at the p-th
    // percentile and white at the (100 - p)-th, so that a few hot pixels do not squeeze the
    // rest into black. Takes effect at the next automatic levels.
    void setLevelsTail(double percent);
    double levelsTail() const { return tail_; }
    // Stack frames each get their own automatic levels as they are shown, so that a dim frame
    // is not shown black by the levels of brighter ones; levels set by hand hold until the
    // next automatic levels or the next stack.
    void setLevelsPerFrame(bool on);
    bool levelsPerFrame() const { return levelsPerFrame_; }
    // The tails the view's menu offers (0: minimum and maximum).
    static constexpr double kMenuTails[] = {0.0, 0.1, 1.0};

    // ---- range
    void autoRange();
    // Shows the scene rectangle `r` (with `padding`, a fraction of its size, around it).
    void setRange(const QRectF& r, double padding = 0.0);
    void setXRange(double x0, double x1, double padding = 0.0);
    void setYRange(double y0, double y1, double padding = 0.0);
    QRectF viewRange() const;
    void setAspectLocked(bool locked);
    void setMouseEnabled(bool x, bool y);
    void setMenuEnabled(bool enabled);
    void setBackground(const QColor& c);
    void setAntialiasing(bool on);

    // ---- panel and buttons
    void setHistogramVisible(bool visible);
    bool isHistogramVisible() const;
    QPushButton* roiButton() const { return roiBtn_; }
    QPushButton* menuButton() const { return menuBtn_; }
    LevelsHistogram* histogramPanel() const { return hist_; }
    // Hides the ROI and menu buttons (and the histogram when `histogramToo`).
    void hideButtons(bool histogramToo);

    // ---- overlay (items are owned by the view until removeItem or clear of the overlay)
    QGraphicsItem* addLine(const QLineF& line, const QPen& pen);
    QGraphicsItem* addPolyline(const QPolygonF& points, const QPen& pen);
    QGraphicsItem* addCircle(const QRectF& box, const QPen& pen);
    QGraphicsItem* addRect(const QRectF& r, const QPen& pen);
    FixedText* addText(const QString& text, QPointF pos, const QColor& color, const QFont& font,
                       QPointF anchor = {0, 0});
    InfiniteLine* addInfiniteLine(double value, double angle, const QPen& pen, bool movable);
    RectRoi* addRectRoi(const QRectF& r, bool movable = true, bool resizable = true);
    // Adds an item made elsewhere (the view takes it over).
    void addItem(QGraphicsItem* item);
    // Takes an item off the view and deletes it; nothing for null or an item not on the view.
    void removeItem(QGraphicsItem* item);
    // Takes an item off the view without deleting it (to put it back later with addItem).
    void detachItem(QGraphicsItem* item);
    bool holdsItem(const QGraphicsItem* item) const;
    void clearOverlay();
    QGraphicsScene* scene() const { return scene_; }

    // ---- links
    // Links this view's x (or y) range with `other`'s, both ways; nullptr unlinks.
    void setXLink(ImageView* other);
    void setYLink(ImageView* other);

    // ---- export
    // Writes the picture region with its overlay, rendered with the current levels, to an image
    // file whose format follows the extension. heightPx > 0 sets the height (the width follows
    // the aspect ratio), else the image's own size. Replaces the file through a temporary file.
    // Returns false when there is nothing to export or the file cannot be written.
    bool exportImage(const QString& path, int heightPx = 0);
    // Asks the name of the file "Export image" of the view's menu writes (empty: cancelled).
    // Without one, the platform's save dialog asks.
    void setExportNameAsker(std::function<QString()> asker) { exportNameAsker_ = std::move(asker); }
    // The menu's "Export image": asks the name, then exports at the picture's own size.
    // Returns false when cancelled or not written.
    bool exportAsked();
    // The same rendering as an image in memory.
    QImage renderImage(int heightPx = 0);

    // Repaints the picture now (used by benchmarks and after level changes).
    void refreshPicture();

signals:
    void sceneMouseMoved(QPointF scenePos);
    void sceneMouseClicked(QPointF scenePos, Qt::MouseButton button);
    void frameChanged(int index);
    void levelsChanged(double lo, double hi);
    void rangeChanged(QRectF sceneRect);
    // The ROI button's own region was shown (true) or removed (false).
    void roiToggled(bool shown);
    // The user chose how automatic levels are made in the view's menu (see setLevelsTail).
    void levelsTailChosen(double percent);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // The play button's icon: Stop while playing, else Play.
    void setPlayIcon(bool stop);
    // Shows or hides the frame axis (slider and play button).
    void showFrameBar(bool on);
    friend class ImageCanvas;
    void showFrame(int index);
    int stackSize() const;  // frames of the stack or frame source, 0 for a single image
    cv::Mat sourceFrame(int index) const;
    void setDisplay(const cv::Mat& image);
    // The histogram of the picture shown; with `levelIt`, its automatic levels too (one count
    // of the values serves both).
    void updateHistogram(bool levelIt);
    view::Levels automaticLevels(const cv::Mat& image) const;
    bool levelEachFrame() const { return levelsPerFrame_ && !levelsHeld_ && stackSize() > 0; }
    KeyStepper frameStepper();
    void applyTransform();
    void zoomAt(QPointF scenePos, double factor);
    void panBy(QPointF sceneDelta);
    void emitRange();
    void followLink(ImageView* source, bool xLinked, bool yLinked);
    void showMenu(QPoint globalPos);
    void toggleRoi();

    ImageCanvas* canvas_;
    QGraphicsScene* scene_;
    ImageItem* picture_;
    LevelsHistogram* hist_;
    QPushButton* roiBtn_;
    QPushButton* menuBtn_;
    QWidget* frameBar_;
    QSlider* slider_;
    QToolButton* playBtn_;
    bool playIconStop_ = false;  // the play button shows Stop (playing) rather than Play
    QLabel* frameLbl_;
    QTimer* timer_;

    cv::Mat viewArray_;
    cv::Mat volume_;
    FrameSource source_;
    int sourceCount_ = 0;
    cv::Size sourceSize_;
    int sourceType_ = 0;
    cv::Mat display_;  // the image or current frame shown (a header on viewArray_'s data)
    int frame_ = 0;
    view::Levels levels_{0, 1};
    view::Levels dataRange_{0, 0};
    view::Levels stackLevels_{0, 1};  // automatic levels of a whole stack (or of its sample)
    double tail_ = 0.0;
    bool levelsPerFrame_ = false;
    bool levelsHeld_ = false;  // set by hand since the last automatic levels
    double playFps_ = 25.0;
    KeyStepper keyStepper_;

    // view state: centre of the view in scene units and screen pixels per scene unit
    QPointF centre_{0, 0};
    double sx_ = 1, sy_ = 1;
    bool aspectLocked_ = true;
    bool mouseX_ = true, mouseY_ = true;
    bool menuEnabled_ = true;
    QRectF wanted_;  // range kept fitted through resizes until the user zooms or pans
    bool linking_ = false;
    std::vector<ImageView*> xLinks_, yLinks_;
    std::vector<QGraphicsItem*> overlay_;
    RectRoi* ownRoi_ = nullptr;
    std::function<QString()> exportNameAsker_;
};

}  // namespace pel
