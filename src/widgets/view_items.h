#pragma once
// Items drawn over the picture of an image view. Coordinates are scene coordinates, which in an
// image view are image pixels: x to the right, y downward, (0, 0) the top-left corner of the
// top-left pixel.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QGraphicsObject>
#include <QGraphicsSimpleTextItem>
#include <QPen>
#include <QPointF>

namespace pel {

// Screen pixels per scene unit of the first view showing `item` (1 when none).
double itemViewScale(const QGraphicsItem* item);

// Text that keeps its size on screen whatever the zoom. `anchor` is the point of the text box
// that sits at the position: (0, 0) its top-left corner, (0.5, 0.5) its centre.
class FixedText : public QGraphicsSimpleTextItem {
public:
    FixedText(const QString& text, QPointF anchor = {0, 0}, QGraphicsItem* parent = nullptr);
    void setAnchor(QPointF anchor);
    QPointF anchor() const { return anchor_; }
    void setFill(const QBrush& fill);
    QRectF boundingRect() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

private:
    QPointF anchor_;
    QBrush fill_ = Qt::NoBrush;
};

// A horizontal (angle 0) or vertical (angle 90) line across the whole view, that the user may
// drag, with an optional label of fixed screen size.
class InfiniteLine : public QGraphicsObject {
    Q_OBJECT
public:
    struct LabelOptions {
        double position = 0.5;          // 0..1 along the visible part of the line
        QPointF anchorStart{0.5, 0.0};  // label anchor at position 0
        QPointF anchorEnd{0.5, 1.0};    // label anchor at position 1
        QColor color = Qt::black;
        QBrush fill = Qt::white;
        bool movable = false;           // the label may be dragged along the line
    };

    InfiniteLine(double value, double angle, const QPen& pen, bool movable, QGraphicsItem* parent = nullptr);

    double value() const { return value_; }
    void setValue(double v);
    bool isVertical() const { return vertical_; }
    void setPen(const QPen& pen);
    QPen pen() const { return pen_; }
    void setMovable(bool m) { movable_ = m; }
    bool isMovable() const { return movable_; }

    // A label whose text is `format` with "{value}" replaced by the value (no decimals,
    // "{value:N}" for N decimals) until setLabelText sets a fixed text.
    void setLabel(const QString& format, const LabelOptions& options);
    void setLabelText(const QString& text);
    QString labelText() const;
    FixedText* label() const { return label_; }

    // The part of the scene that the view shows, to place the label and bound the line.
    void setVisibleRect(const QRectF& r);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

signals:
    void dragged(double value);
    void dragFinished(double value);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;

private:
    void placeLabel();
    QString formattedLabel() const;

    double value_;
    bool vertical_;
    QPen pen_;
    bool movable_;
    bool hovered_ = false;
    bool dragging_ = false;
    double grabOffset_ = 0;
    QRectF visible_;
    FixedText* label_ = nullptr;
    LabelOptions labelOptions_;
    QString labelFormat_;
    bool fixedLabel_ = false;
};

// A rectangular region of interest: the body drags the whole rectangle, the handles on the
// middle of each side move that side. It is never scaled about its centre.
class RectRoi : public QGraphicsObject {
    Q_OBJECT
public:
    RectRoi(const QRectF& rect, bool movable = true, bool resizable = true, QGraphicsItem* parent = nullptr);

    // The region in scene coordinates (x, y of its top-left corner, width, height).
    QRectF rect() const { return rect_; }
    void setRect(const QRectF& r);
    void setPen(const QPen& pen);
    void setMovable(bool m) { movable_ = m; }
    bool isMovable() const { return movable_; }
    // Removes or restores the side handles (and with them resizing).
    void setResizable(bool r);
    bool isResizable() const { return resizable_; }
    // The view zoomed: handles keep their screen size, so the item's extent changes.
    void viewScaleChanged() { prepareGeometryChange(); }
    // Smallest size the handles leave (scene units).
    void setMinimumSize(double s) { minSize_ = s; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override;

signals:
    void regionChanged(const QRectF& rect);
    void regionChangeFinished(const QRectF& rect);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* e) override;

private:
    enum class Part { None, Body, Left, Right, Top, Bottom };
    Part partAt(QPointF p) const;
    double handleHalf() const;  // half the handle size in scene units

    QRectF rect_;
    QPen pen_;
    bool movable_;
    bool resizable_;
    double minSize_ = 1.0;
    Part active_ = Part::None;
    Part hover_ = Part::None;
    QPointF pressScene_;
    QRectF pressRect_;
};

}  // namespace pel
