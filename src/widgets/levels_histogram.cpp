/*
 * Draws the levels panel and turns pointer drags into new black and white levels. Every value is
 * placed through yOf, which uses the axis from shown(): the data range and the levels together,
 * padded by 2%, or the axis frozen at press time while dragging. A press picks an edge or the body
 * with grabAt and stores the value and levels under the pointer. Each move rebuilds the levels
 * from those stored ones and emits levelsDragged, and release unfreezes the axis. setHistogram,
 * clearHistogram and setLevels only store and repaint.
 */
#include "widgets/levels_histogram.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pel {

namespace {
constexpr int kAxisWidth = 44;   // room for the value labels
constexpr int kBarWidth = 10;    // grey bar
constexpr int kMargin = 6;
constexpr double kGrabPixels = 5;

// Whole values, or spans of 20 or more, get no decimals; otherwise the decimals grow as the span
// shrinks. For a span of 0.05, -log10 gives 1.30, its ceiling is 2, plus 2 is 4 decimals, clamped
// to 1..6.
QString valueText(double v, double span) {
    if (span >= 20 || v == std::floor(v)) return QString::number(v, 'f', 0);
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(span))) + 2, 1, 6);
    return QString::number(v, 'f', decimals);
}
}  // namespace

LevelsHistogram::LevelsHistogram(QWidget* parent) : QWidget(parent) {
    // Tracking delivers moves with no button held, so mouseMoveEvent can set the cursor shape over
    // the edges and the body.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setToolTip(QCoreApplication::translate("main_wnd_UI", "Glisser pour régler les niveaux, double-clic : niveaux automatiques"));
}

void LevelsHistogram::setHistogram(std::vector<double> counts, view::Levels dataRange) {
    counts_ = std::move(counts);
    data_ = dataRange;
    update();
}

void LevelsHistogram::clearHistogram() {
    counts_.clear();
    data_ = {0, 1};
    update();
}

void LevelsHistogram::setLevels(view::Levels levels) {
    levels_ = levels;
    update();
}

view::Levels LevelsHistogram::shown() const {
    if (dragging_) return dragAxis_;
    double lo = std::min(data_.lo, levels_.lo);
    double hi = std::max(data_.hi, levels_.hi);
    // A flat or reversed range would divide by zero (or invert the axis) in yOf and valueAt; one
    // unit of width keeps it usable.
    if (hi <= lo) hi = lo + 1;
    // Data 0..100 with levels inside it give pad 2 and an axis of -2..102.
    const double pad = (hi - lo) * 0.02;
    return {lo - pad, hi + pad};
}

QRectF LevelsHistogram::plotRect() const {
    return QRectF(kAxisWidth, kMargin, std::max(10, width() - kAxisWidth - kMargin), std::max(10, height() - 2 * kMargin));
}

double LevelsHistogram::yOf(double v) const {
    const view::Levels a = shown();
    const QRectF r = plotRect();
    // Value grows upward: a.lo lands on the plot's bottom edge and a.hi on its top. valueAt below
    // is the exact inverse.
    return r.bottom() - (v - a.lo) / (a.hi - a.lo) * r.height();
}

double LevelsHistogram::valueAt(double y) const {
    const view::Levels a = shown();
    const QRectF r = plotRect();
    return a.lo + (r.bottom() - y) / r.height() * (a.hi - a.lo);
}

LevelsHistogram::Grab LevelsHistogram::grabAt(double y) const {
    const double ylo = yOf(levels_.lo), yhi = yOf(levels_.hi);
    // Hi is tried first, so when the two edges lie within 5 pixels of each other the white edge is
    // the one grabbed. Body is strictly between the edges, where y is below yhi and above ylo on
    // screen.
    if (std::abs(y - yhi) <= kGrabPixels) return Grab::Hi;
    if (std::abs(y - ylo) <= kGrabPixels) return Grab::Lo;
    if (y < ylo && y > yhi) return Grab::Body;
    return Grab::None;
}

void LevelsHistogram::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(32, 32, 36));
    const QRectF r = plotRect();
    const view::Levels a = shown();

    // Grey bar: how each value shows under the current levels.
    QRectF bar(r.left(), r.top(), kBarWidth, r.height());
    // The gradient runs from the black level's height to the white level's, so with Qt's default
    // pad spread, values below the black level stay black and values above the white level stay
    // white.
    QLinearGradient g(0, yOf(levels_.lo), 0, yOf(levels_.hi));
    g.setColorAt(0, Qt::black);
    g.setColorAt(1, Qt::white);
    p.fillRect(bar, g);

    // Histogram, counts on a log scale: the dark sky around the disk is a huge peak, and the
    // disk's own spread of values must still show beside it.
    const QRectF hist(bar.right() + 3, r.top(), r.width() - kBarWidth - 3, r.height());
    if (!counts_.empty() && data_.hi >= data_.lo) {
        double peak = 0;
        // log1p keeps empty bins at zero; when every count is zero the peak stays 0 and no
        // histogram is drawn.
        for (double c : counts_) peak = std::max(peak, std::log1p(c));
        if (peak > 0) {
            const int n = static_cast<int>(counts_.size());
            // Equal data bounds get a one-unit span so each bin still has a height.
            const double span = data_.hi > data_.lo ? data_.hi - data_.lo : 1.0;
            QPainterPath path(QPointF(hist.left(), yOf(data_.lo)));
            for (int i = 0; i < n; ++i) {
                // Each bin becomes a vertical step from its low value to its high one. For
                // example, 4 bins over 0..100 cover 0–25, 25–50 and so on, with their length being
                // log1p(count) relative to the peak.
                const double x = hist.left() + std::log1p(counts_[i]) / peak * hist.width();
                path.lineTo(x, yOf(data_.lo + span * i / n));
                path.lineTo(x, yOf(data_.lo + span * (i + 1) / n));
            }
            path.lineTo(hist.left(), yOf(data_.lo + span));
            path.closeSubpath();
            p.setPen(QPen(QColor(200, 200, 200), 1));
            p.setBrush(QColor(150, 150, 160, 120));
            p.drawPath(path);
        }
    }

    // Level region.
    const double ylo = yOf(levels_.lo), yhi = yOf(levels_.hi);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 120, 220, 60));
    p.drawRect(QRectF(hist.left(), yhi, hist.width(), ylo - yhi));
    p.setPen(QPen(QColor(90, 160, 255), 2));
    p.drawLine(QPointF(r.left(), ylo), QPointF(r.right(), ylo));
    p.drawLine(QPointF(r.left(), yhi), QPointF(r.right(), yhi));

    // Axis: a few values.
    p.setPen(QColor(210, 210, 210));
    QFont f = font();
    f.setPointSizeF(std::max(6.0, f.pointSizeF() - 2));
    p.setFont(f);
    // Aims at roughly one label per 40 pixels of plot height, and at least 2.
    const double step = view::niceStep(a.hi - a.lo, std::max(2, static_cast<int>(r.height() / 40)));
    // Labels start at the first multiple of the step at or above the axis bottom, so they fall on
    // round values.
    for (double v = std::ceil(a.lo / step) * step; v <= a.hi; v += step) {
        const double y = yOf(v);
        p.drawLine(QPointF(r.left() - 4, y), QPointF(r.left() - 1, y));
        p.drawText(QRectF(0, y - 8, kAxisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter, valueText(v, a.hi - a.lo));
    }
}

void LevelsHistogram::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    grab_ = grabAt(e->position().y());
    if (grab_ == Grab::None) return;
    // shown() depends on levels_, so without this frozen copy each move would rescale the axis and
    // the value under the pointer would drift away from it.
    dragAxis_ = shown();
    dragging_ = true;
    // Each move is computed from the press value and levels, not from the previous move, so
    // rounding does not build up.
    pressValue_ = valueAt(e->position().y());
    pressLevels_ = levels_;
}

void LevelsHistogram::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) {
        const Grab g = grabAt(e->position().y());
        setCursor(g == Grab::None ? Qt::ArrowCursor : g == Grab::Body ? Qt::SizeAllCursor : Qt::SizeVerCursor);
        return;
    }
    const double v = valueAt(e->position().y());
    view::Levels l = pressLevels_;
    switch (grab_) {
    // An edge stops at the other one. A body drag keeps the width: pressed at 40 with levels
    // 10..60, a pointer at 55 gives 25..75.
    case Grab::Lo: l.lo = std::min(v, l.hi); break;
    case Grab::Hi: l.hi = std::max(v, l.lo); break;
    case Grab::Body: l.lo += v - pressValue_; l.hi += v - pressValue_; break;
    case Grab::None: return;
    }
    // An unchanged result sends no signal and no repaint.
    if (l == levels_) return;
    levels_ = l;
    update();
    emit levelsDragged(l.lo, l.hi);
}

void LevelsHistogram::mouseReleaseEvent(QMouseEvent*) {
    // With dragging_ cleared, shown() again follows the data and the levels, so the axis may
    // rescale now that the drag is over.
    dragging_ = false;
    grab_ = Grab::None;
    update();
}

// Only asks; the levels change only when the receiver calls setLevels.
void LevelsHistogram::mouseDoubleClickEvent(QMouseEvent*) { emit autoLevelsRequested(); }

}  // namespace pel
