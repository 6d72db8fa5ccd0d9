/*
 * Shows a grey or colour picture, a 3-D stack of frames, or frames read on demand from a function,
 * in a graphics scene where ImageItem draws the levelled 8-bit picture and ImageCanvas turns the
 * mouse into pan, zoom, click and menu requests. Stored values are mapped to display bytes through
 * levels_, which come from the histogram panel, from automatic levels (minimum / maximum or
 * percentiles), or from each frame in turn. The zoom lives in sx_, sy_ and centre_, plus wanted_
 * for a requested rectangle that is refitted on resize, and applyTransform pushes them to the
 * canvas. Every range change is also passed on to views linked on x or y. Overlay items are kept
 * in overlay_ so that they can be found, detached and deleted.
 */
#include "widgets/image_view.h"

#include "core/errors.h"
#include "core/image_io.h"
#include "core/print.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QActionGroup>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/errors.h"
#include "core/file_names.h"
#include "widgets/levels_histogram.h"

namespace pel {

namespace {
// A click is a press and release less than this many screen pixels apart.
constexpr int kClickSlop = 3;

// All the view's strings share the "main_wnd_UI" translation context.
QString trv(const char* text) { return QCoreApplication::translate("main_wnd_UI", text); }

// A 2-D header over all samples of a continuous array of any dimension.
cv::Mat flatView(const cv::Mat& m) {
    // No samples are copied: the header reads the same memory as one row of total() elements, so
    // `m` must be continuous. A 10 x 480 x 640 stack becomes 1 x 3072000.
    return cv::Mat(1, static_cast<int>(m.total()), CV_MAKETYPE(m.depth(), m.channels()), const_cast<uchar*>(m.data));
}

// The depths the levels and histogram code can take; 8-bit signed and 16-bit float arrays are
// refused by the set calls.
bool supportedDepth(int depth) {
    return depth == CV_8U || depth == CV_16U || depth == CV_16S || depth == CV_32S || depth == CV_32F || depth == CV_64F;
}

// Levels that show something: a flat picture gets a range of one above its value.
view::Levels usable(view::Levels r) { return r.hi > r.lo ? r : view::Levels{r.lo, r.lo + 1}; }

// The menu's name of a way of making automatic levels.
QString tailText(double tail) {
    // A tail of 0 names minimum / maximum; a tail of 0.5 reads "0.5 % / 99.5 %", with numbers in
    // the user's locale.
    if (tail <= 0) return trv("Niveaux : minimum / maximum");
    return trv("Niveaux : %1 % / %2 %").arg(QLocale().toString(tail)).arg(QLocale().toString(100.0 - tail));
}
}  // namespace

// The picture: draws the display image at scene (0, 0), one scene unit per pixel.
class ImageItem : public QGraphicsItem {
public:
    void setImage(QImage img) {
        // The bounding rectangle follows the image size, so the scene has to be told before the
        // image changes.
        prepareGeometryChange();
        img_ = std::move(img);
        update();
    }
    QImage& image() { return img_; }
    QRectF boundingRect() const override { return QRectF(0, 0, img_.width(), img_.height()); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        if (img_.isNull()) return;
        // Nearest-neighbour drawing, so zoomed-in pixels stay sharp squares.
        p->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p->drawImage(boundingRect(), img_);
    }

private:
    QImage img_;
};

// The graphics view inside an ImageView: pan, zoom, pointer signals.
class ImageCanvas : public QGraphicsView {
public:
    ImageCanvas(ImageView* owner, QGraphicsScene* scene) : QGraphicsView(scene, owner), owner_(owner) {
        // Hover tracking lets mouseMoveEvent report the pointer position even when no button is
        // held.
        setMouseTracking(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Qt's own anchors are off: the owner places the view itself through centre_ and centerOn.
        setTransformationAnchor(QGraphicsView::NoAnchor);
        setResizeAnchor(QGraphicsView::NoAnchor);
        setDragMode(QGraphicsView::NoDrag);
        setFrameShape(QFrame::NoFrame);
        setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        setOptimizationFlag(QGraphicsView::DontSavePainterState, true);
        setBackgroundBrush(Qt::black);
        setAlignment(Qt::AlignCenter);
        setMinimumSize(40, 40);
    }

    QPointF toScene(QPointF viewportPos) const { return viewportTransform().inverted().map(viewportPos); }

protected:
    void wheelEvent(QWheelEvent* e) override {
        // Falls back to the horizontal wheel when there is no vertical step, and zooms about the
        // scene point under the pointer.
        const int delta = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
        if (delta == 0) return;
        owner_->zoomAt(toScene(e->position()), view::wheelZoomFactor(delta));
        e->accept();
    }
    void mousePressEvent(QMouseEvent* e) override {
        pressPos_ = e->position();
        lastPos_ = e->position();
        moved_ = false;
        panning_ = false;
        QGraphicsView::mousePressEvent(e);
        // A press taken by a scene item, such as an ROI handle, is left to that item; the view
        // pans only for a left press on empty space while mouse moves are allowed on at least one
        // axis.
        const bool itemTook = scene() && scene()->mouseGrabberItem();
        if (!itemTook && e->button() == Qt::LeftButton && (owner_->mouseX_ || owner_->mouseY_)) {
            panning_ = true;
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        emit owner_->sceneMouseMoved(toScene(e->position()));
        // After more than three pixels of movement (Manhattan) the press stops counting as a
        // click.
        if ((e->position() - pressPos_).manhattanLength() > kClickSlop) moved_ = true;
        if (panning_) {
            const QPointF d = e->position() - lastPos_;
            lastPos_ = e->position();
            // Viewport pixels become scene units, negated so that the picture follows the hand: a
            // 20-pixel drag to the right at sx_ 2 moves the centre 10 units to the left.
            owner_->panBy(QPointF(-d.x() / owner_->sx_, -d.y() / owner_->sy_));
            return;
        }
        QGraphicsView::mouseMoveEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        QGraphicsView::mouseReleaseEvent(e);
        if (panning_) viewport()->unsetCursor();
        panning_ = false;
        if (!moved_) {
            // Reported at the press point, so the small wobble allowed by kClickSlop does not
            // shift it.
            emit owner_->sceneMouseClicked(toScene(pressPos_), e->button());
            if (e->button() == Qt::RightButton && owner_->menuEnabled_) owner_->showMenu(e->globalPosition().toPoint());
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QGraphicsView::mouseDoubleClickEvent(e);
        // A left double click on empty space fits the whole picture again.
        if (!(scene() && scene()->mouseGrabberItem()) && e->button() == Qt::LeftButton && (owner_->mouseX_ || owner_->mouseY_))
            owner_->autoRange();
    }
    void resizeEvent(QResizeEvent* e) override {
        QGraphicsView::resizeEvent(e);
        // A null event makes the owner refit or re-centre without also passing a resize on to
        // QWidget.
        owner_->resizeEvent(nullptr);
    }
    void keyPressEvent(QKeyEvent* e) override {
        // The stepping keys are the view's, not the scroll area's.
        if (owner_->stepKey(e->key(), e->modifiers())) {
            e->accept();
            return;
        }
        QGraphicsView::keyPressEvent(e);
    }

private:
    ImageView* owner_;
    QPointF pressPos_, lastPos_;
    bool moved_ = false;
    bool panning_ = false;
};

namespace {
// Set while one view passes its range to its linked views, so their own range changes are not sent
// back around the links.
thread_local bool propagating = false;
}  // namespace

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    scene_ = new QGraphicsScene(this);
    // Few items, whose extent in scene units changes with the zoom (handles, infinite lines):
    // no spatial index to go stale.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    picture_ = new ImageItem;
    // Kept below every overlay item.
    picture_->setZValue(-100);
    scene_->addItem(picture_);
    canvas_ = new ImageCanvas(this, scene_);

    hist_ = new LevelsHistogram(this);
    roiBtn_ = new QPushButton(trv("ROI"), this);
    roiBtn_->setCheckable(true);
    roiBtn_->setObjectName("roiBtn");
    menuBtn_ = new QPushButton(trv("Menu"), this);
    menuBtn_->setObjectName("menuBtn");
    roiBtn_->setToolTip(trv("Montre ou retire une région rectangulaire sur l'image. N'écrit rien"));
    menuBtn_->setToolTip(trv("Ajuster la vue, niveaux automatiques (minimum / maximum ou percentiles), "
                             "exporter l'image : écrit un PNG sous le nom choisi"));
    for (QPushButton* b : {roiBtn_, menuBtn_}) {
        // The buttons are made as wide as the histogram, so the right-hand column stays aligned.
        b->setFixedWidth(hist_->sizeHint().width());
        b->setFocusPolicy(Qt::NoFocus);
    }

    frameBar_ = new QWidget(this);
    auto* fb = new QHBoxLayout(frameBar_);
    fb->setContentsMargins(2, 2, 2, 2);
    // Its icon is set when the bar is first shown (a style's icons are read from picture files,
    // and most views never show a stack of frames).
    playBtn_ = new QToolButton(frameBar_);
    playBtn_->setToolTip(trv("Lecture"));
    slider_ = new QSlider(Qt::Horizontal, frameBar_);
    frameLbl_ = new QLabel(frameBar_);
    frameLbl_->setMinimumWidth(70);
    frameLbl_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fb->addWidget(playBtn_);
    fb->addWidget(slider_, 1);
    fb->addWidget(frameLbl_);
    frameBar_->hide();

    timer_ = new QTimer(this);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    // The canvas takes rows 0 to 2 on the left, with histogram, ROI and menu stacked on its right;
    // the frame bar spans both columns below.
    grid->addWidget(canvas_, 0, 0, 3, 1);
    grid->addWidget(hist_, 0, 1);
    grid->addWidget(roiBtn_, 1, 1);
    grid->addWidget(menuBtn_, 2, 1);
    grid->addWidget(frameBar_, 3, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);

    connect(hist_, &LevelsHistogram::levelsDragged, this, [this](double lo, double hi) {
        // Levels set by dragging are marked as held.
        levelsHeld_ = true;
        setLevels(lo, hi);
    });
    connect(hist_, &LevelsHistogram::autoLevelsRequested, this, &ImageView::autoLevels);
    // Other code moves the slider with its signals blocked, so only the user's moves arrive here.
    connect(slider_, &QSlider::valueChanged, this, [this](int v) { setCurrentIndex(v); });
    connect(playBtn_, &QToolButton::clicked, this, [this] { play(isPlaying() ? 0.0 : playFps_); });
    connect(timer_, &QTimer::timeout, this, [this] {
        // Playback stops on the last frame instead of going back to the first.
        if (frame_ >= frameCount() - 1) {
            play(0);
            return;
        }
        setCurrentIndex(frame_ + 1);
    });
    connect(roiBtn_, &QPushButton::clicked, this, &ImageView::toggleRoi);
    connect(menuBtn_, &QPushButton::clicked, this, [this] { showMenu(menuBtn_->mapToGlobal(QPoint(0, menuBtn_->height()))); });
    // With no image yet, a 1 x 1 base rectangle gives the scene its size.
    applyTransform();
}

ImageView::~ImageView() {
    // Stops the timer and removes this view from each linked view's lists, so none of them keeps a
    // pointer to it.
    play(0);
    for (ImageView* v : xLinks_) std::erase(v->xLinks_, this);
    for (ImageView* v : yLinks_) std::erase(v->yLinks_, this);
}

// ---------------------------------------------------------------- image

void ImageView::setImage(const cv::Mat& viewArray, bool autoRangeOn, bool autoLevelsOn) {
    if (viewArray.empty()) {
        clear();
        return;
    }
    // Needs 2-D, a depth from supportedDepth, and 1, 3 or 4 channels; anything else throws
    // invalid_argument and leaves the view as it was.
    if (viewArray.dims != 2 || !supportedDepth(viewArray.depth()) ||
        (viewArray.channels() != 1 && viewArray.channels() != 3 && viewArray.channels() != 4))
        throw std::invalid_argument("image view: a 2-D grey or colour array is needed");
    // A first picture has no zoom or levels to keep: it is fitted and levelled.
    const bool first = viewArray_.empty();
    // After clear() the next picture counts as first again, so it is fitted and levelled whatever
    // the caller asks.
    autoRangeOn = autoRangeOn || first;
    autoLevelsOn = autoLevelsOn || first;
    play(0);
    // Drops any stack or frame source: the view goes back to a single picture.
    volume_.release();
    source_ = nullptr;
    sourceCount_ = 0;
    frameBar_->hide();
    frame_ = 0;
    viewArray_ = viewArray;
    setDisplay(viewArray_);
    dataRange_ = view::dataRange(display_);
    levelsHeld_ = false;
    // Without automatic levels the previous levels_ apply to the new picture unchanged.
    if (autoLevelsOn) levels_ = automaticLevels(display_);
    updateHistogram(false);
    hist_->setLevels(levels_);
    refreshPicture();
    if (autoRangeOn) autoRange();
    // levelsChanged is emitted only when the levels were recomputed.
    if (autoLevelsOn) emit levelsChanged(levels_.lo, levels_.hi);
}

void ImageView::setImageStack(const cv::Mat& volume, bool autoRangeOn, bool autoLevelsOn) {
    if (volume.empty()) {
        clear();
        return;
    }
    if (volume.dims != 3 || volume.channels() != 1 || !supportedDepth(volume.depth()) || volume.size[0] < 1)
        throw std::invalid_argument("image view: a stack is a 3-D single-plane array frames x rows x columns");
    const bool first = viewArray_.empty();
    autoRangeOn = autoRangeOn || first;
    autoLevelsOn = autoLevelsOn || first;
    play(0);
    source_ = nullptr;
    sourceCount_ = 0;
    // flatView and ptr(index) both need one block of memory, so a non-continuous volume is copied
    // first.
    volume_ = volume.isContinuous() ? volume : volume.clone();
    frame_ = 0;
    const cv::Mat all = flatView(volume_);
    // Range and levels are taken over every sample of every frame, so all frames share one scale.
    dataRange_ = view::dataRange(all);
    stackLevels_ = automaticLevels(all);
    levelsHeld_ = false;
    if (autoLevelsOn) levels_ = stackLevels_;
    {
        // Blocked so that setting the range and value does not call setCurrentIndex again.
        const QSignalBlocker block(slider_);
        slider_->setRange(0, volume_.size[0] - 1);
        slider_->setValue(0);
    }
    // The frame bar shows only when there is more than one frame.
    showFrameBar(volume_.size[0] > 1);
    showFrame(0);
    hist_->setLevels(levels_);
    if (autoRangeOn) autoRange();
    if (autoLevelsOn) emit levelsChanged(levels_.lo, levels_.hi);
    emit frameChanged(0);
}

void ImageView::setFrameSource(int count, FrameSource frameAt, bool autoRangeOn, bool autoLevelsOn) {
    if (count < 1 || !frameAt) {
        clear();
        return;
    }
    // The first frame fixes the size and type that every later frame must have (see sourceFrame).
    const cv::Mat first = frameAt(0);
    if (first.empty() || first.dims != 2 || first.channels() != 1 || !supportedDepth(first.depth()))
        throw std::invalid_argument("image view: the frames of a source are 2-D single-plane arrays");
    const bool firstPicture = viewArray_.empty();
    autoRangeOn = autoRangeOn || firstPicture;
    autoLevelsOn = autoLevelsOn || firstPicture;
    play(0);
    volume_.release();
    source_ = std::move(frameAt);
    sourceCount_ = count;
    sourceSize_ = first.size();
    sourceType_ = first.type();
    frame_ = 0;
    // The range of an even sample of frames: a scan starts and ends on the dark sky, and
    // levels taken from its first frame alone would burn out the disk.
    // (Levels per frame, when on, replace these as each frame is shown.)
    dataRange_ = view::dataRange(first);
    view::Levels sampled = automaticLevels(first);
    const int samples = std::min(count, kLevelSampleFrames);
    // With a single sample the loop does not run, so samples - 1 is never zero as a divisor.
    for (int k = 1; k < samples; ++k) {
        // Evenly spaced frames that end on the last one: with 101 frames and five samples, k =
        // 1..4 gives frames 25, 50, 75 and 100.
        const int i = static_cast<int>(static_cast<long long>(count - 1) * k / (samples - 1));
        const cv::Mat frame = sourceFrame(i);
        const view::Levels r = view::dataRange(frame);
        dataRange_.lo = std::min(dataRange_.lo, r.lo);
        dataRange_.hi = std::max(dataRange_.hi, r.hi);
        // Each frame adds its percentile levels (or its raw range when the tail is 0); the levels
        // widen to the lowest low and highest high seen.
        const view::Levels a = tail_ > 0 ? view::percentileLevels(frame, tail_) : r;
        sampled.lo = std::min(sampled.lo, a.lo);
        sampled.hi = std::max(sampled.hi, a.hi);
    }
    stackLevels_ = usable(sampled);
    levelsHeld_ = false;
    if (autoLevelsOn) levels_ = stackLevels_;
    {
        const QSignalBlocker block(slider_);
        slider_->setRange(0, count - 1);
        slider_->setValue(0);
    }
    showFrameBar(count > 1);
    showFrame(0);
    hist_->setLevels(levels_);
    if (autoRangeOn) autoRange();
    if (autoLevelsOn) emit levelsChanged(levels_.lo, levels_.hi);
    emit frameChanged(0);
}

// Zero for a single picture, which is how the rest of the file tells stack mode from picture mode.
int ImageView::stackSize() const {
    if (!volume_.empty()) return volume_.size[0];
    return source_ ? sourceCount_ : 0;
}

cv::Mat ImageView::sourceFrame(int index) const {
    cv::Mat m;
    // A throwing source or a frame of the wrong size or type shows as a black frame of the first
    // frame's shape, so the display never changes size within a source.
    try {
        m = source_(index);
    } catch (const std::exception&) {
        m.release();
    }
    if (m.dims == 2 && m.size() == sourceSize_ && m.type() == sourceType_) return m;
    return cv::Mat::zeros(sourceSize_, sourceType_);
}

void ImageView::showFrame(int index) {
    frame_ = index;
    if (volume_.empty())
        viewArray_ = sourceFrame(index);
    else
        viewArray_ = cv::Mat(volume_.size[1], volume_.size[2], volume_.type(), volume_.ptr(index));
    setDisplay(viewArray_);
    // The histogram is always redone for the new frame; levels only when per-frame levels are
    // active.
    updateHistogram(levelEachFrame());
    refreshPicture();
    // Frames are counted from 1 for the user.
    frameLbl_->setText(QString("%1 / %2").arg(index + 1).arg(stackSize()));
}

void ImageView::setDisplay(const cv::Mat& image) {
    // Drawn as stored: the one conversion is the levels' lookup into the picture.
    display_ = image;
    const QImage::Format format = display_.channels() == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    QImage& img = picture_->image();
    // The display QImage is reallocated only when size or format changes; otherwise refreshPicture
    // rewrites its pixels in place.
    if (img.width() != display_.cols || img.height() != display_.rows || img.format() != format)
        picture_->setImage(QImage(display_.cols, display_.rows, format));
}

void ImageView::updateHistogram(bool levelIt) {
    if (display_.empty()) {
        hist_->clearHistogram();
        return;
    }
    // 8- and 16-bit pictures (every SER frame) are counted once: range, bins and percentiles
    // all come from the counts, so levels per frame cost no more than the histogram did.
    const std::vector<std::int64_t> counts = view::valueCounts(display_);
    view::Levels r = dataRange_;
    // In a stack the histogram spans this frame's own range, not the whole stack's.
    if (stackSize() > 0) r = counts.empty() ? view::dataRange(display_) : view::rangeOfCounts(counts);
    int bins = 256;
    if (display_.depth() != CV_32F && display_.depth() != CV_64F)
        bins = static_cast<int>(std::clamp(r.hi - r.lo + 1, 1.0, 256.0));
    // Empty counts mean valueCounts gave nothing for this depth, so the histogram is built from
    // the pixels instead.
    hist_->setHistogram(counts.empty() ? view::histogram(display_, bins, r.lo, r.hi) : view::binCounts(counts, bins, r.lo, r.hi), r);
    if (!levelIt) return;
    view::Levels l = r;
    if (tail_ > 0) l = counts.empty() ? view::percentileLevels(display_, tail_) : view::percentileOfCounts(counts, tail_);
    l = usable(l);
    // Nothing is emitted when the levels did not change; the picture itself is redrawn by the
    // caller's refreshPicture.
    if (l == levels_) return;
    levels_ = l;
    hist_->setLevels(levels_);
    emit levelsChanged(l.lo, l.hi);
}

view::Levels ImageView::automaticLevels(const cv::Mat& image) const {
    return usable(tail_ > 0 ? view::percentileLevels(image, tail_) : view::dataRange(image));
}

void ImageView::refreshPicture() {
    QImage& img = picture_->image();
    if (!display_.empty() && !img.isNull())
        view::applyLevels(display_, levels_, img.bits(), static_cast<std::size_t>(img.bytesPerLine()));
    picture_->update();
}

void ImageView::clear() {
    play(0);
    // Zoom and levels stay as they are; releasing viewArray_ makes the next image count as a first
    // one.
    viewArray_.release();
    volume_.release();
    source_ = nullptr;
    sourceCount_ = 0;
    display_.release();
    frame_ = 0;
    picture_->setImage(QImage());
    hist_->clearHistogram();
    frameBar_->hide();
}

bool ImageView::hasImage() const { return !viewArray_.empty(); }

QRectF ImageView::imageRect() const {
    if (viewArray_.empty()) return {};
    return QRectF(0, 0, viewArray_.cols, viewArray_.rows);
}

// The picture sits at scene (0, 0) with no transform, so this maps a scene point to pixel
// coordinates.
QPointF ImageView::mapSceneToImage(QPointF scenePos) const { return picture_->mapFromScene(scenePos); }

// ---------------------------------------------------------------- frames

int ImageView::frameCount() const {
    // The stack size, 1 for a single picture, 0 when empty.
    if (const int n = stackSize()) return n;
    return viewArray_.empty() ? 0 : 1;
}

void ImageView::setCurrentIndex(int index) {
    const int n = stackSize();
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    // Asking for the current frame only re-syncs the slider and emits nothing.
    if (index == frame_) {
        const QSignalBlocker block(slider_);
        slider_->setValue(index);
        return;
    }
    showFrame(index);
    {
        const QSignalBlocker block(slider_);
        slider_->setValue(index);
    }
    emit frameChanged(index);
}

void ImageView::play(double fps) {
    if (fps <= 0 || stackSize() == 0) {
        timer_->stop();
        setPlayIcon(false);
        return;
    }
    // The interval is 1000 / fps milliseconds, rounded, at least 1: 25 fps ticks every 40 ms, and
    // 2000 fps every 1 ms.
    timer_->start(std::max(1, static_cast<int>(std::lround(1000.0 / fps))));
    setPlayIcon(true);
}

void ImageView::setPlayIcon(bool stop) {
    // The style icon is loaded only once the bar has been shown; until then only playIconStop_
    // records which icon is due.
    if (stop == playIconStop_ && !playBtn_->icon().isNull()) return;
    playIconStop_ = stop;
    if (!frameBar_->isHidden() || !playBtn_->icon().isNull())
        playBtn_->setIcon(style()->standardIcon(stop ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
}

void ImageView::showFrameBar(bool on) {
    frameBar_->setVisible(on);
    // The first showing of the bar loads the icon the play state calls for.
    if (on && playBtn_->icon().isNull()) setPlayIcon(playIconStop_);
}

bool ImageView::isPlaying() const { return timer_->isActive(); }

// ---------------------------------------------------------------- levels

void ImageView::setLevels(double lo, double hi) {
    const view::Levels l{lo, hi};
    // Equal levels do nothing, so setting the same levels again sends no signal.
    if (l == levels_) return;
    levels_ = l;
    hist_->setLevels(levels_);
    refreshPicture();
    emit levelsChanged(lo, hi);
}

void ImageView::autoLevels() {
    if (display_.empty()) return;
    levelsHeld_ = false;
    // A stack without per-frame levels goes back to the levels shared by the whole stack;
    // otherwise they come from the frame on screen.
    const view::Levels r = stackSize() > 0 && !levelsPerFrame_ ? stackLevels_ : automaticLevels(display_);
    setLevels(r.lo, r.hi);
}

void ImageView::setLevelsTail(double percent) {
    // NaN or infinite values become 0, and values are kept within 0 to 49 (60 becomes 49). The
    // levels are not remade here; menu callers follow with autoLevels.
    tail_ = std::isfinite(percent) ? std::clamp(percent, 0.0, 49.0) : 0.0;
}

void ImageView::setLevelsPerFrame(bool on) {
    levelsPerFrame_ = on;
    if (on && stackSize() > 0) autoLevels();
}

// ---------------------------------------------------------------- keys

KeyStepper ImageView::frameStepper() {
    // The default key handling: stepping through frames and starting or stopping playback.
    KeyStepper s;
    s.count = [this] { return stackSize(); };
    s.current = [this] { return frame_; };
    s.go = [this](int i) { setCurrentIndex(i); };
    s.togglePlay = [this] {
        if (stackSize() > 1) play(isPlaying() ? 0.0 : playFps_);
    };
    return s;
}

bool ImageView::stepKey(int key, Qt::KeyboardModifiers modifiers) {
    // A stepper set from outside, with either callback, replaces the frame stepper.
    return (keyStepper_.go || keyStepper_.togglePlay ? keyStepper_ : frameStepper()).handleKey(key, modifiers);
}

// ---------------------------------------------------------------- range

void ImageView::applyTransform() {
    sx_ = view::clampZoom(sx_);
    sy_ = view::clampZoom(sy_);
    const QRectF base = viewArray_.empty() ? QRectF(0, 0, 1, 1) : imageRect();
    // Room to pan around the picture, small enough that scroll positions stay in int range.
    const double m = std::min(1e6, 4e8 / std::max(sx_, sy_));
    canvas_->setSceneRect(base.adjusted(-m, -m, m, m));
    canvas_->setTransform(QTransform::fromScale(sx_, sy_));
    // centre_ is the position that counts; Qt's scroll position is set from it each time.
    canvas_->centerOn(centre_);
    const QRectF visible = viewRange();
    for (QGraphicsItem* item : overlay_)
        if (QGraphicsObject* o = item->toGraphicsObject()) {
            // Infinite lines are clipped to the visible rectangle, and ROI handles keep their
            // screen size at the new scale.
            if (auto* line = qobject_cast<InfiniteLine*>(o)) line->setVisibleRect(visible);
            if (auto* roi = qobject_cast<RectRoi*>(o)) roi->viewScaleChanged();
        }
    emitRange();
}

QRectF ImageView::viewRange() const {
    const QSize vs = canvas_->viewport()->size();
    // Worked out from the viewport size and the scale: an 800 x 600 viewport at sx_ = sy_ = 2
    // shows 400 x 300 scene units around centre_.
    const double w = vs.width() / sx_, h = vs.height() / sy_;
    return QRectF(centre_.x() - w / 2, centre_.y() - h / 2, w, h);
}

void ImageView::autoRange() {
    if (viewArray_.empty()) return;
    setRange(imageRect(), 0.0);
}

void ImageView::setRange(const QRectF& r0, double padding) {
    // Padding is a fraction of the size added on each side: a rectangle 100 wide with padding 0.1
    // becomes 120 wide.
    const QRectF r = r0.normalized().adjusted(-r0.width() * padding, -r0.height() * padding, r0.width() * padding,
                                              r0.height() * padding);
    if (r.width() <= 0 || r.height() <= 0) return;
    // Kept so that a resize refits this same rectangle; zooming and panning clear it.
    wanted_ = r;
    const QSize vs = canvas_->viewport()->size();
    if (aspectLocked_) {
        // A locked aspect uses one scale that fits both sides; a free one stretches each axis on
        // its own.
        sx_ = sy_ = view::fitScale(r.width(), r.height(), vs.width(), vs.height());
    } else {
        const view::Scale2 s = view::fitScaleFree(r.width(), r.height(), vs.width(), vs.height());
        sx_ = s.sx;
        sy_ = s.sy;
    }
    centre_ = r.center();
    applyTransform();
}

void ImageView::setXRange(double x0, double x1, double padding) {
    // The other axis keeps the last requested rectangle, or the visible range when there is none.
    const QRectF v = wanted_.isValid() ? wanted_ : viewRange();
    setRange(QRectF(QPointF(std::min(x0, x1), v.top()), QPointF(std::max(x0, x1), v.bottom())).adjusted(
                 -std::abs(x1 - x0) * padding, 0, std::abs(x1 - x0) * padding, 0));
}

void ImageView::setYRange(double y0, double y1, double padding) {
    const QRectF v = wanted_.isValid() ? wanted_ : viewRange();
    setRange(QRectF(QPointF(v.left(), std::min(y0, y1)), QPointF(v.right(), std::max(y0, y1))).adjusted(
                 0, -std::abs(y1 - y0) * padding, 0, std::abs(y1 - y0) * padding));
}

void ImageView::zoomAt(QPointF p, double factor) {
    // Zooming is ignored while mouse moves are off on both axes.
    if (!mouseX_ && !mouseY_) return;
    double fx = mouseX_ ? factor : 1.0, fy = mouseY_ ? factor : 1.0;
    if (aspectLocked_) fx = fy = factor;
    const double nsx = view::clampZoom(sx_ * fx), nsy = view::clampZoom(sy_ * fy);
    // Recomputed after clamping, so the point under the pointer stays fixed even when the zoom
    // hits its limit.
    fx = nsx / sx_;
    fy = nsy / sy_;
    // Keeps `p` at the same screen position: centre 0, p = 100, factor 2 gives a new centre of 100
    // - 100 / 2 = 50.
    centre_ = QPointF(p.x() - (p.x() - centre_.x()) / fx, p.y() - (p.y() - centre_.y()) / fy);
    sx_ = nsx;
    sy_ = nsy;
    wanted_ = QRectF();
    applyTransform();
}

void ImageView::panBy(QPointF d) {
    if (!mouseX_) d.setX(0);
    if (!mouseY_) d.setY(0);
    centre_ += d;
    wanted_ = QRectF();
    applyTransform();
}

void ImageView::setAspectLocked(bool locked) {
    aspectLocked_ = locked;
    // Locking takes the smaller scale, so the range shown on the tighter axis is kept.
    if (locked) sy_ = sx_ = std::min(sx_, sy_);
    applyTransform();
}

void ImageView::setMouseEnabled(bool x, bool y) {
    mouseX_ = x;
    mouseY_ = y;
}

void ImageView::setMenuEnabled(bool enabled) { menuEnabled_ = enabled; }

void ImageView::setBackground(const QColor& c) { canvas_->setBackgroundBrush(c); }

void ImageView::setAntialiasing(bool on) { canvas_->setRenderHint(QPainter::Antialiasing, on); }

void ImageView::resizeEvent(QResizeEvent* e) {
    if (e) QWidget::resizeEvent(e);
    const QRectF wanted = wanted_;
    // A requested rectangle is fitted again to the new size; otherwise centre and scale stay as
    // they are.
    if (wanted.isValid()) {
        setRange(wanted, 0.0);
    } else {
        applyTransform();
    }
}

void ImageView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The viewport has its real size only once shown, so the fit is redone here.
    resizeEvent(nullptr);
}

void ImageView::emitRange() {
    const QRectF r = viewRange();
    emit rangeChanged(r);
    // Linked views call applyTransform, which lands back here with the flag set and goes no
    // further, so each change reaches direct links only.
    if (propagating) return;
    propagating = true;
    for (ImageView* v : xLinks_) {
        // A view linked on both axes gets one call for both; the y loop below skips it.
        const bool alsoY = std::find(yLinks_.begin(), yLinks_.end(), v) != yLinks_.end();
        v->followLink(this, true, alsoY);
    }
    for (ImageView* v : yLinks_)
        if (std::find(xLinks_.begin(), xLinks_.end(), v) == xLinks_.end()) v->followLink(this, false, true);
    propagating = false;
}

void ImageView::followLink(ImageView* source, bool xLinked, bool yLinked) {
    const QRectF r = source->viewRange();
    const QSize vs = canvas_->viewport()->size();
    if (r.width() <= 0 || r.height() <= 0 || vs.isEmpty()) return;
    if (xLinked) {
        // The scale that fits the source's visible width into this viewport: 200 units onto 400
        // pixels gives sx_ 2.
        sx_ = vs.width() / r.width();
        centre_.setX(r.center().x());
        if (aspectLocked_ && !yLinked) sy_ = sx_;
    }
    if (yLinked) {
        sy_ = vs.height() / r.height();
        centre_.setY(r.center().y());
        if (aspectLocked_ && !xLinked) sx_ = sy_;
    }
    // Linked on both axes with a locked aspect: the smaller scale, so the whole linked range fits.
    if (xLinked && yLinked && aspectLocked_) sx_ = sy_ = std::min(sx_, sy_);
    wanted_ = QRectF();
    applyTransform();
}

void ImageView::setXLink(ImageView* other) {
    // A view has at most one x link; the old one is dropped on both sides first.
    for (ImageView* v : xLinks_) std::erase(v->xLinks_, this);
    xLinks_.clear();
    // A null view or this view only unlinks.
    if (!other || other == this) return;
    xLinks_.push_back(other);
    if (std::find(other->xLinks_.begin(), other->xLinks_.end(), this) == other->xLinks_.end())
        other->xLinks_.push_back(this);
    // The new link is followed at once, on y too when the other view is already linked on y.
    followLink(other, true, std::find(yLinks_.begin(), yLinks_.end(), other) != yLinks_.end());
}

void ImageView::setYLink(ImageView* other) {
    for (ImageView* v : yLinks_) std::erase(v->yLinks_, this);
    yLinks_.clear();
    if (!other || other == this) return;
    yLinks_.push_back(other);
    if (std::find(other->yLinks_.begin(), other->yLinks_.end(), this) == other->yLinks_.end())
        other->yLinks_.push_back(this);
    followLink(other, std::find(xLinks_.begin(), xLinks_.end(), other) != xLinks_.end(), true);
}

// ---------------------------------------------------------------- panel

void ImageView::setHistogramVisible(bool visible) { hist_->setVisible(visible); }

bool ImageView::isHistogramVisible() const { return !hist_->isHidden(); }

void ImageView::hideButtons(bool histogramToo) {
    roiBtn_->hide();
    menuBtn_->hide();
    if (histogramToo) hist_->hide();
}

void ImageView::toggleRoi() {
    if (ownRoi_) {
        removeItem(ownRoi_);
        ownRoi_ = nullptr;
        roiBtn_->setChecked(false);
        emit roiToggled(false);
        return;
    }
    // Without a picture the ROI is placed on the visible range.
    const QRectF r = hasImage() ? imageRect() : viewRange();
    // A rectangle a quarter as wide and high as the picture, centred on it.
    ownRoi_ = addRectRoi(QRectF(r.center().x() - r.width() / 8, r.center().y() - r.height() / 8, r.width() / 4,
                                r.height() / 4));
    roiBtn_->setChecked(true);
    emit roiToggled(true);
}

void ImageView::showMenu(QPoint globalPos) {
    QMenu menu(this);
    menu.addAction(trv("Ajuster la vue"), this, &ImageView::autoRange);
    menu.addAction(trv("Niveaux automatiques"), this, &ImageView::autoLevels);
    // How automatic levels are made: one choice of the program (the window keeps it).
    auto* tails = new QActionGroup(&menu);
    for (double t : kMenuTails) {
        QAction* a = menu.addAction(tailText(t));
        a->setCheckable(true);
        // Exact comparison: tail_ holds one of these values when it was set from this menu.
        a->setChecked(t == tail_);
        tails->addAction(a);
        connect(a, &QAction::triggered, this, [this, t] {
            setLevelsTail(t);
            autoLevels();
            emit levelsTailChosen(t);
        });
    }
    if (stackSize() > 1) {
        QAction* perFrame = menu.addAction(trv("Niveaux par trame"));
        perFrame->setCheckable(true);
        // Unchecked while the levels were set by hand.
        perFrame->setChecked(levelsPerFrame_ && !levelsHeld_);
        connect(perFrame, &QAction::toggled, this, [this](bool on) {
            levelsHeld_ = false;
            setLevelsPerFrame(on);
        });
    }
    menu.addSeparator();
    QAction* exportAct = menu.addAction(trv("Exporter l'image..."));
    exportAct->setEnabled(hasImage());
    connect(exportAct, &QAction::triggered, this, &ImageView::exportAsked);
    // exec blocks until the menu closes; the actions die with the menu at the end of this call.
    menu.exec(globalPos);
}

// ---------------------------------------------------------------- overlay

void ImageView::addItem(QGraphicsItem* item) {
    // Null and already held items are ignored; an item already in this scene is not added a second
    // time.
    if (!item || holdsItem(item)) return;
    if (item->scene() != scene_) scene_->addItem(item);
    overlay_.push_back(item);
    if (QGraphicsObject* o = item->toGraphicsObject())
        if (auto* line = qobject_cast<InfiniteLine*>(o)) line->setVisibleRect(viewRange());
}

QGraphicsItem* ImageView::addLine(const QLineF& line, const QPen& pen0) {
    QPen pen(pen0);
    // A cosmetic pen keeps its width in screen pixels at any zoom.
    pen.setCosmetic(true);
    auto* item = new QGraphicsLineItem(line);
    item->setPen(pen);
    addItem(item);
    return item;
}

QGraphicsItem* ImageView::addPolyline(const QPolygonF& points, const QPen& pen0) {
    QPen pen(pen0);
    pen.setCosmetic(true);
    QPainterPath path;
    if (!points.isEmpty()) {
        path.moveTo(points.front());
        for (int i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        // A single point becomes a zero-length segment, so the path still has something to draw.
        if (points.size() == 1) path.lineTo(points.front());
    }
    auto* item = new QGraphicsPathItem(path);
    item->setPen(pen);
    addItem(item);
    return item;
}

QGraphicsItem* ImageView::addCircle(const QRectF& box, const QPen& pen0) {
    QPen pen(pen0);
    pen.setCosmetic(true);
    auto* item = new QGraphicsEllipseItem(box);
    item->setPen(pen);
    addItem(item);
    return item;
}

QGraphicsItem* ImageView::addRect(const QRectF& r, const QPen& pen0) {
    QPen pen(pen0);
    pen.setCosmetic(true);
    auto* item = new QGraphicsRectItem(r);
    item->setPen(pen);
    addItem(item);
    return item;
}

FixedText* ImageView::addText(const QString& text, QPointF pos, const QColor& color, const QFont& font, QPointF anchor) {
    auto* item = new FixedText(text, anchor);
    item->setBrush(color);
    item->setFont(font);
    item->setPos(pos);
    // Text is drawn above the other overlay items, which keep their default z of 0.
    item->setZValue(30);
    addItem(item);
    return item;
}

InfiniteLine* ImageView::addInfiniteLine(double value, double angle, const QPen& pen, bool movable) {
    auto* line = new InfiniteLine(value, angle, pen, movable);
    addItem(line);
    return line;
}

RectRoi* ImageView::addRectRoi(const QRectF& r, bool movable, bool resizable) {
    auto* roi = new RectRoi(r, movable, resizable);
    addItem(roi);
    return roi;
}

bool ImageView::holdsItem(const QGraphicsItem* item) const {
    return std::find(overlay_.begin(), overlay_.end(), item) != overlay_.end();
}

void ImageView::detachItem(QGraphicsItem* item) {
    if (!item || !holdsItem(item)) return;
    // Leaves the item alive: after detaching, the caller owns it.
    std::erase(overlay_, item);
    // Detaching the view's own ROI also releases the ROI button.
    if (item == ownRoi_) {
        ownRoi_ = nullptr;
        roiBtn_->setChecked(false);
    }
    scene_->removeItem(item);
}

void ImageView::removeItem(QGraphicsItem* item) {
    if (!item || !holdsItem(item)) return;
    detachItem(item);
    // Detached first, so overlay_ and the scene no longer refer to it when it is deleted.
    delete item;
}

void ImageView::clearOverlay() {
    while (!overlay_.empty()) removeItem(overlay_.back());
}

// ---------------------------------------------------------------- export

QImage ImageView::renderImage(int heightPx) {
    if (!hasImage()) return {};
    const QRectF src = imageRect();
    // The height defaults to the picture's rows and the width keeps the aspect: a 640 x 480
    // picture at heightPx 240 gives 320 x 240.
    const int h = heightPx > 0 ? heightPx : static_cast<int>(std::lround(src.height()));
    const int w = std::max(1, static_cast<int>(std::lround(h * src.width() / src.height())));
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(Qt::black);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Renders the picture area of the scene, overlays included, stretched to fill the output.
    scene_->render(&p, QRectF(0, 0, w, h), src, Qt::IgnoreAspectRatio);
    p.end();
    return out;
}

bool ImageView::exportAsked() {
    if (!hasImage()) return false;
    // A name asker, when set, is used in place of the file dialog; an empty name cancels.
    const QString name = exportNameAsker_ ? exportNameAsker_()
                                          : QFileDialog::getSaveFileName(this, trv("Exporter l'image"), QString(),
                                                                         trv("Fichiers png (*.png);;Tous les fichiers (*)"));
    return !name.isEmpty() && exportImage(name);
}

bool ImageView::exportImage(const QString& path, int heightPx) {
    const QImage img = renderImage(heightPx);
    if (img.isNull() || path.isEmpty()) return false;
    // The format comes from the suffix; a name without one is written as PNG.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    try {
        write_replacing(path.toStdString(), [&](const std::string& tmp) {
            return img.save(QString::fromStdString(tmp), format.isEmpty() ? "PNG" : format.constData());
        });
    } catch (const std::exception&) {
        // A failed write reports false instead of throwing.
        return false;
    }
    return true;
}

bool ImageView::showImageFile(const std::string& fileName) {
    cv::Mat image;
    try {
        // Only read errors are caught and printed; an array setImage refuses still throws.
        image = read_image(fileName);
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    // Keeps the current zoom but levels the new picture automatically.
    setImage(image, false, true);
    return true;
}

}  // namespace pel
