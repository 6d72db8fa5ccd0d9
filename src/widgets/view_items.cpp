/*
 * Provides three kinds of scene items laid over an image: text of constant screen size, horizontal
 * or vertical lines across the view, and a rectangular region. Pick margins and handle sizes are
 * set in screen pixels and divided by itemViewScale to get scene units, so bounding rectangles
 * change with the zoom. A line owns an optional label that it repositions itself whenever its
 * value, visible rect or label options change. Drags of lines and regions derive each new state
 * from the one stored at press time, emit a signal at each step and another on release.
 */
#include "widgets/view_items.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QRegularExpression>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <functional>

namespace pel {

namespace {
// Half the extent of an "infinite" line beyond any image we show (scene units).
constexpr double kFar = 1e7;
// Pick tolerance of lines and handles, in screen pixels.
constexpr double kPickPixels = 5.0;
// Side of an ROI handle, in screen pixels.
constexpr double kHandlePixels = 8.0;
}  // namespace

// Only the first view counts. The square root of |m11·m22| is the geometric mean of the two axis
// scales: 2× by 8× gives 4. Missing views or a zero scale give 1, so callers can always divide by
// it.
double itemViewScale(const QGraphicsItem* item) {
    if (!item || !item->scene() || item->scene()->views().isEmpty()) return 1.0;
    const QTransform t = item->scene()->views().first()->transform();
    const double s = std::sqrt(std::abs(t.m11() * t.m22()));
    return s > 0 ? s : 1.0;
}

// ---------------------------------------------------------------- FixedText

FixedText::FixedText(const QString& text, QPointF anchor, QGraphicsItem* parent)
    : QGraphicsSimpleTextItem(text, parent), anchor_(anchor) {
    // The item is then drawn in screen pixels around its position, whatever the view's zoom.
    setFlag(ItemIgnoresTransformations);
}

void FixedText::setAnchor(QPointF anchor) {
    prepareGeometryChange();
    anchor_ = anchor;
}

void FixedText::setFill(const QBrush& fill) {
    fill_ = fill;
    update();
}

QRectF FixedText::boundingRect() const {
    const QRectF r = QGraphicsSimpleTextItem::boundingRect();
    // Shifting by the anchor fractions places that point of the box at the position. Anchor (0.5,
    // 1) on 40×12 text shifts it by (-20, -12), putting its bottom centre there. The 2 and 1 unit
    // margin matches the fill painted in paint.
    return r.translated(-anchor_.x() * r.width(), -anchor_.y() * r.height()).adjusted(-2, -1, 2, 1);
}

void FixedText::paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) {
    const QRectF r = QGraphicsSimpleTextItem::boundingRect();
    const QPointF shift(-anchor_.x() * r.width(), -anchor_.y() * r.height());
    if (fill_.style() != Qt::NoBrush) p->fillRect(r.translated(shift).adjusted(-2, -1, 2, 1), fill_);
    p->save();
    p->translate(shift);
    QStyleOptionGraphicsItem plain(*o);
    // With Selected cleared, the base class draws the text without its selection outline.
    plain.state &= ~QStyle::State_Selected;
    QGraphicsSimpleTextItem::paint(p, &plain, w);
    p->restore();
}

// ---------------------------------------------------------------- InfiniteLine

namespace {
// The label of an infinite line; when movable it slides along the line only.
class LineLabel : public FixedText {
public:
    LineLabel(InfiniteLine* line, std::function<void(QPointF)> moved)
        : FixedText(QString(), {0.5, 0}, line), moved_(std::move(moved)) {}
    bool placing = false;

protected:
    // While placing is false, a drag only reports the wanted point and returns the old position,
    // so the label does not move on its own. The line then works out where along itself it goes.
    // placeLabel sets placing so that its own setPos passes through.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (change == ItemPositionChange && !placing && moved_) {
            moved_(value.toPointF());
            return pos();  // the line places its label itself
        }
        return FixedText::itemChange(change, value);
    }

private:
    std::function<void(QPointF)> moved_;
};
}  // namespace

InfiniteLine::InfiniteLine(double value, double angle, const QPen& pen, bool movable, QGraphicsItem* parent)
    : QGraphicsObject(parent), value_(value), pen_(pen), movable_(movable) {
    // Angles within 45° of 90 (modulo 180, sign ignored) count as vertical. So 60 and -90 are
    // vertical, while 30 and 170 are horizontal.
    const double a = std::fmod(std::abs(angle), 180.0);
    vertical_ = std::abs(a - 90.0) < 45.0;
    // A cosmetic pen keeps its width in screen pixels at every zoom.
    pen_.setCosmetic(true);
    setAcceptHoverEvents(true);
    setZValue(10);
}

void InfiniteLine::setValue(double v) {
    // An equal value returns early: no geometry change, no relabel, no repaint.
    if (v == value_) return;
    // boundingRect depends on value_, so the scene must be told before it changes.
    prepareGeometryChange();
    value_ = v;
    placeLabel();
    update();
}

void InfiniteLine::setPen(const QPen& pen) {
    pen_ = pen;
    pen_.setCosmetic(true);
    prepareGeometryChange();
    update();
}

void InfiniteLine::setLabel(const QString& format, const LabelOptions& options) {
    labelFormat_ = format;
    labelOptions_ = options;
    // Goes back to formatted text even after setLabelText had fixed one.
    fixedLabel_ = false;
    if (!label_) {
        auto* l = new LineLabel(this, [this](QPointF p) {
            // Dragging the label changes where along the line it sits.
            if (visible_.isEmpty()) return;
            // Fraction of the visible length from its top (vertical) or left (horizontal) end,
            // clamped to 0..1.
            const double t = vertical_ ? (p.y() - visible_.top()) / visible_.height()
                                       : (p.x() - visible_.left()) / visible_.width();
            labelOptions_.position = std::clamp(t, 0.0, 1.0);
            placeLabel();
        });
        label_ = l;
    }
    label_->setBrush(options.color);
    label_->setFill(options.fill);
    label_->setFlag(ItemIsMovable, options.movable);
    label_->setFlag(ItemSendsGeometryChanges, options.movable);
    label_->setText(formattedLabel());
    placeLabel();
}

void InfiniteLine::setLabelText(const QString& text) {
    fixedLabel_ = true;
    // The flag stops placeLabel from replacing the text; with no label yet only the flag changes.
    if (label_) label_->setText(text);
}

QString InfiniteLine::labelText() const { return label_ ? label_->text() : QString(); }

QString InfiniteLine::formattedLabel() const {
    QString text = labelFormat_;
    // Each pass replaces the first remaining field until none is left: "{value:2} px" with value
    // 3.14159 becomes "3.14 px", and a bare "{value}" gives "3".
    static const QRegularExpression field(R"(\{value(?::(\d+))?\})");
    QRegularExpressionMatch m;
    while ((m = field.match(text)).hasMatch()) {
        const int decimals = m.captured(1).isEmpty() ? 0 : m.captured(1).toInt();
        text.replace(m.capturedStart(), m.capturedLength(), QString::number(value_, 'f', decimals));
    }
    return text;
}

void InfiniteLine::setVisibleRect(const QRectF& r) {
    prepareGeometryChange();
    visible_ = r;
    placeLabel();
}

void InfiniteLine::placeLabel() {
    if (!label_) return;
    if (!fixedLabel_) label_->setText(formattedLabel());
    const double t = labelOptions_.position;
    // The anchor slides with the position. With the defaults, position 0 puts the label's top
    // centre on the point, 1 its bottom centre, and 0.5 its centre.
    const QPointF anchor = labelOptions_.anchorStart + (labelOptions_.anchorEnd - labelOptions_.anchorStart) * t;
    label_->setAnchor(anchor);
    QPointF p;
    if (visible_.isEmpty()) {
        // Without a visible rect, the label sits where the line crosses the other axis at 0.
        p = vertical_ ? QPointF(value_, 0) : QPointF(0, value_);
    } else if (vertical_) {
        p = QPointF(value_, visible_.top() + t * visible_.height());
    } else {
        p = QPointF(visible_.left() + t * visible_.width(), value_);
    }
    auto* l = static_cast<LineLabel*>(label_);
    // placing lets this setPos through LineLabel::itemChange instead of being treated as a user
    // drag.
    l->placing = true;
    label_->setPos(p);
    l->placing = false;
}

QRectF InfiniteLine::boundingRect() const {
    // Half the pick band is half the pen width (at least 1) plus 5 pixels, converted to scene
    // units: a pen of width 2 at zoom 4 gives (1 + 5) / 4 = 1.5. kFar stands in for endless
    // length.
    const double half = (std::max(1.0, pen_.widthF()) / 2.0 + kPickPixels) / itemViewScale(this);
    if (vertical_) return QRectF(value_ - half, -kFar, 2 * half, 2 * kFar);
    return QRectF(-kFar, value_ - half, 2 * kFar, 2 * half);
}

QPainterPath InfiniteLine::shape() const {
    QPainterPath path;
    // The shape is the whole band, so hovers and presses a few pixels off the line still hit it.
    path.addRect(boundingRect());
    return path;
}

void InfiniteLine::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    QPen pen = pen_;
    if (hovered_ && movable_) pen.setColor(pen.color().lighter(150));
    p->setPen(pen);
    // Only the visible part plus a 10-unit margin is drawn; with no visible rect, the full far
    // extent is drawn.
    const QRectF v = visible_.isEmpty() ? QRectF(-kFar, -kFar, 2 * kFar, 2 * kFar) : visible_.adjusted(-10, -10, 10, 10);
    if (vertical_)
        p->drawLine(QPointF(value_, v.top()), QPointF(value_, v.bottom()));
    else
        p->drawLine(QPointF(v.left(), value_), QPointF(v.right(), value_));
}

void InfiniteLine::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Ignoring the press lets it reach the items or view beneath.
    if (!movable_ || e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    dragging_ = true;
    // The offset keeps the line from jumping to the pointer: pressed 3 units right of a line at
    // 100, a pointer at 120 puts it at 117.
    grabOffset_ = (vertical_ ? e->scenePos().x() : e->scenePos().y()) - value_;
    e->accept();
}

void InfiniteLine::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (!dragging_) return;
    setValue((vertical_ ? e->scenePos().x() : e->scenePos().y()) - grabOffset_);
    // Emitted on every move, even when setValue found the value unchanged.
    emit dragged(value_);
}

void InfiniteLine::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (!dragging_) return;
    dragging_ = false;
    e->accept();
    emit dragFinished(value_);
}

void InfiniteLine::hoverEnterEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = true;
    // The cursor points across the line, the only way it moves.
    if (movable_) setCursor(vertical_ ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    update();
}

void InfiniteLine::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hovered_ = false;
    unsetCursor();
    update();
}

// ---------------------------------------------------------------- RectRoi

RectRoi::RectRoi(const QRectF& rect, bool movable, bool resizable, QGraphicsItem* parent)
    : QGraphicsObject(parent), rect_(rect.normalized()), pen_(QColor(255, 220, 0), 1), movable_(movable),
      resizable_(resizable) {
    // Cosmetic, so the outline stays one screen pixel at every zoom.
    pen_.setCosmetic(true);
    setAcceptHoverEvents(true);
    setZValue(20);
}

void RectRoi::setRect(const QRectF& r) {
    prepareGeometryChange();
    rect_ = r.normalized();
    update();
    // Every setRect emits, including each drag step and calls from code.
    emit regionChanged(rect_);
}

void RectRoi::setPen(const QPen& pen) {
    pen_ = pen;
    pen_.setCosmetic(true);
    update();
}

void RectRoi::setResizable(bool r) {
    prepareGeometryChange();
    resizable_ = r;
    update();
}

// Handles are 8 screen pixels: at zoom 2, half a handle is 2 scene units.
double RectRoi::handleHalf() const { return kHandlePixels / 2.0 / itemViewScale(this); }

QRectF RectRoi::boundingRect() const {
    // The margin covers a handle plus the pick tolerance: at zoom 2, 2 + 2.5 = 4.5 scene units.
    const double m = handleHalf() + kPickPixels / itemViewScale(this);
    return rect_.adjusted(-m, -m, m, m);
}

QPainterPath RectRoi::shape() const {
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

RectRoi::Part RectRoi::partAt(QPointF p) const {
    if (resizable_) {
        // Handles are tested before the body, so a press on a handle resizes. The left, right, top
        // and bottom handles are tried in that order.
        const double h = handleHalf() + kPickPixels / itemViewScale(this) / 2;
        const QPointF c = rect_.center();
        auto near = [&](QPointF q) { return std::abs(p.x() - q.x()) <= h && std::abs(p.y() - q.y()) <= h; };
        if (near({rect_.left(), c.y()})) return Part::Left;
        if (near({rect_.right(), c.y()})) return Part::Right;
        if (near({c.x(), rect_.top()})) return Part::Top;
        if (near({c.x(), rect_.bottom()})) return Part::Bottom;
    }
    const double tol = kPickPixels / itemViewScale(this);
    // The body is the inside plus a tolerance band. A region that is neither movable nor resizable
    // always answers None, so its presses pass through.
    if (movable_ && rect_.adjusted(-tol, -tol, tol, tol).contains(p)) return Part::Body;
    return Part::None;
}

void RectRoi::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
    QPen pen = pen_;
    // Only the outline lightens on hover over the body; the handles keep pen_'s own colour.
    if (hover_ == Part::Body) pen.setColor(pen.color().lighter(140));
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawRect(rect_);
    if (!resizable_) return;
    const double h = handleHalf();
    const QPointF c = rect_.center();
    p->setBrush(pen_.color());
    for (QPointF q : {QPointF(rect_.left(), c.y()), QPointF(rect_.right(), c.y()), QPointF(c.x(), rect_.top()),
                      QPointF(c.x(), rect_.bottom())})
        p->drawRect(QRectF(q.x() - h, q.y() - h, 2 * h, 2 * h));
}

void RectRoi::mousePressEvent(QGraphicsSceneMouseEvent* e) {
    // Presses with other buttons count as misses and are ignored.
    active_ = e->button() == Qt::LeftButton ? partAt(e->scenePos()) : Part::None;
    if (active_ == Part::None) {
        e->ignore();
        return;
    }
    pressScene_ = e->scenePos();
    pressRect_ = rect_;
    e->accept();
}

void RectRoi::mouseMoveEvent(QGraphicsSceneMouseEvent* e) {
    if (active_ == Part::None) return;
    // The new rect comes from the rect at press time plus the total offset. Dragging the left side
    // of 10..50 by -3 gives a left of 7; dragging it to 60 stops at 49 when minSize_ is 1.
    const QPointF d = e->scenePos() - pressScene_;
    QRectF r = pressRect_;
    switch (active_) {
    case Part::Body: r.translate(d); break;
    case Part::Left: r.setLeft(std::min(r.left() + d.x(), r.right() - minSize_)); break;
    case Part::Right: r.setRight(std::max(r.right() + d.x(), r.left() + minSize_)); break;
    case Part::Top: r.setTop(std::min(r.top() + d.y(), r.bottom() - minSize_)); break;
    case Part::Bottom: r.setBottom(std::max(r.bottom() + d.y(), r.top() + minSize_)); break;
    case Part::None: break;
    }
    // setRect normalizes the rect and emits regionChanged at every move.
    setRect(r);
}

void RectRoi::mouseReleaseEvent(QGraphicsSceneMouseEvent* e) {
    if (active_ == Part::None) return;
    active_ = Part::None;
    e->accept();
    // Sent once per drag, with the final rect.
    emit regionChangeFinished(rect_);
}

void RectRoi::hoverMoveEvent(QGraphicsSceneHoverEvent* e) {
    const Part part = partAt(e->scenePos());
    // Cursor and repaint change only when the part under the pointer changes.
    if (part != hover_) {
        hover_ = part;
        switch (part) {
        case Part::Left:
        case Part::Right: setCursor(Qt::SizeHorCursor); break;
        case Part::Top:
        case Part::Bottom: setCursor(Qt::SizeVerCursor); break;
        case Part::Body: setCursor(Qt::SizeAllCursor); break;
        case Part::None: unsetCursor(); break;
        }
        update();
    }
}

void RectRoi::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {
    hover_ = Part::None;
    unsetCursor();
    update();
}

}  // namespace pel
