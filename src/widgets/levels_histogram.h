#pragma once
// The levels panel beside an image view: the histogram of the image drawn upward (value grows
// toward the top), a grey bar, and the level region between the black and white levels, whose
// edges and body the user drags.

#include <QWidget>

#include <vector>

#include "widgets/view_math.h"

namespace pel {

class LevelsHistogram : public QWidget {
    Q_OBJECT
public:
    explicit LevelsHistogram(QWidget* parent = nullptr);

    // Histogram counts over [lo, hi] (equal bins) and the data range.
    void setHistogram(std::vector<double> counts, view::Levels dataRange);
    void clearHistogram();
    void setLevels(view::Levels levels);
    view::Levels levels() const { return levels_; }

    QSize sizeHint() const override { return {112, 200}; }
    QSize minimumSizeHint() const override { return {80, 80}; }

signals:
    // Sent at every step of a drag.
    void levelsDragged(double lo, double hi);
    // Asked for by a double click: levels back to the data range.
    void autoLevelsRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    enum class Grab { None, Lo, Hi, Body };
    view::Levels shown() const;  // value range of the vertical axis
    double yOf(double v) const;
    double valueAt(double y) const;
    QRectF plotRect() const;
    Grab grabAt(double y) const;

    std::vector<double> counts_;
    view::Levels data_{0, 1};
    view::Levels levels_{0, 1};
    view::Levels dragAxis_{0, 1};  // axis frozen while dragging, so the region moves under the pointer
    bool dragging_ = false;
    Grab grab_ = Grab::None;
    double pressValue_ = 0;
    view::Levels pressLevels_;
};

}  // namespace pel
