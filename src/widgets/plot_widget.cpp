#include "widgets/plot_widget.h"

namespace pel {

PlotWidget::PlotWidget(QWidget* parent) : QCustomPlot(parent) {
    xAxis2->setVisible(true);
    yAxis2->setVisible(true);
    // The right and top axes repeat the left and bottom ranges.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), xAxis2, qOverload<const QCPRange&>(&QCPAxis::setRange));
    connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), yAxis2, qOverload<const QCPRange&>(&QCPAxis::setRange));
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setMinimumSize(120, 80);
}

void PlotWidget::styleAxis(QCPAxis* axis, const QPen& pen, const QColor& labelColor) {
    axis->setBasePen(pen);
    axis->setTickPen(pen);
    axis->setSubTickPen(pen);
    axis->setTickLabelColor(labelColor);
    axis->setLabelColor(labelColor);
}

QCPGraph* PlotWidget::setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen) {
    if (!curve_) curve_ = addGraph(xAxis, yAxis);
    const auto n = std::min(x.size(), y.size());
    QVector<double> qx(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
    QVector<double> qy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
    curve_->setData(qx, qy, true);
    curve_->setPen(pen);
    curve_->rescaleAxes();
    replot();
    return curve_;
}

void PlotWidget::clearCurve() {
    if (curve_) {
        removeGraph(curve_);
        curve_ = nullptr;
    }
    replot();
}

void PlotWidget::setAntialiasing(bool on) {
    setAntialiasedElements(on ? QCP::aeAll : QCP::aeNone);
    replot();
}

}  // namespace pel
