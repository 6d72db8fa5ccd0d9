#pragma once
// PlotWidget: a QCustomPlot with its four axes (left, bottom, right, top) shown, the right and
// top ones following the left and bottom ranges, as the form loader creates it for plots.

#include <qcustomplot.h>

#include <vector>

namespace pel {

class PlotWidget : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);

    QCPAxis* leftAxis() const { return yAxis; }
    QCPAxis* bottomAxis() const { return xAxis; }
    QCPAxis* rightAxis() const { return yAxis2; }
    QCPAxis* topAxis() const { return xAxis2; }

    // Pen and tick label colour of one axis; the tick pen width is the axis pen's.
    static void styleAxis(QCPAxis* axis, const QPen& pen, const QColor& labelColor);

    // Replaces the one curve of the plot (made on first use) and fits the axes to it.
    QCPGraph* setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen);
    QCPGraph* curve() const { return curve_; }
    void clearCurve();
    void setAntialiasing(bool on);

private:
    QCPGraph* curve_ = nullptr;
};

}  // namespace pel
