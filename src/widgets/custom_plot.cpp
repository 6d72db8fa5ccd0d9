// The drawing of PlotWidget (see widgets/plot_backend.h): a QCustomPlot with its four axes shown,
// the right and top ones following the left and bottom ranges, and one curve.

#include <qcustomplot.h>

#include <algorithm>

#include "widgets/plot_backend.h"

namespace {

using pel::PlotAxis;

// Adapts a QCustomPlot to the PlotBackend calls, so PlotWidget can draw through the backend
// without touching QCustomPlot itself; the widget it hands out is the plot itself.
class CustomPlot : public QCustomPlot, public pel::PlotBackend {
public:
    explicit CustomPlot(QWidget* parent) : QCustomPlot(parent) {
        xAxis2->setVisible(true);
        yAxis2->setVisible(true);
        // Every range change of the left and bottom axes is copied to the right and top ones, so
        // dragging, zooming or rescaling only ever needs to touch xAxis and yAxis.
        connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), xAxis2,
                qOverload<const QCPRange&>(&QCPAxis::setRange));
        connect(yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), yAxis2,
                qOverload<const QCPRange&>(&QCPAxis::setRange));
        setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    }

    QWidget* widget() override { return this; }
    void setBackground(const QColor& colour) override { QCustomPlot::setBackground(colour); }
    void styleAxis(PlotAxis which, const QPen& pen, const QColor& labelColour) override {
        QCPAxis* a = axis(which);
        a->setBasePen(pen);
        a->setTickPen(pen);
        a->setSubTickPen(pen);
        a->setTickLabelColor(labelColour);
        a->setLabelColor(labelColour);
    }
    void setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen,
                  const QString& name) override {
        // The graph is made on the first call and reused afterwards; clearCurve removes it, and
        // the next setCurve makes a new one.
        if (!curve_) curve_ = addGraph(xAxis, yAxis);
        // Only complete pairs are kept: 5 x values and 3 y values give 3 points.
        const auto n = std::min(x.size(), y.size());
        QVector<double> qx(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        QVector<double> qy(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        // The last argument tells QCustomPlot the keys are already in order, so it does not sort
        // them.
        curve_->setData(qx, qy, true);
        curve_->setPen(pen);
        curve_->setName(name);
        // Fits the bottom and left axes to the data; the connections above carry the new ranges to
        // the top and right axes.
        curve_->rescaleAxes();
        QCustomPlot::replot();
    }
    void clearCurve() override {
        if (curve_) {
            removeGraph(curve_);
            curve_ = nullptr;
        }
        QCustomPlot::replot();
    }
    void setAntialiasing(bool on) override {
        setAntialiasedElements(on ? QCP::aeAll : QCP::aeNone);
        QCustomPlot::replot();
    }
    void replot() override { QCustomPlot::replot(); }

    int graphCount() const override { return QCustomPlot::graphCount(); }
    // Reads the points back out of the graph, so the result holds what setCurve kept after
    // trimming.
    std::optional<pel::PlotCurve> curve() const override {
        if (!curve_) return std::nullopt;
        pel::PlotCurve c;
        for (auto it = curve_->data()->constBegin(); it != curve_->data()->constEnd(); ++it) {
            c.x.push_back(it->key);
            c.y.push_back(it->value);
        }
        c.name = curve_->name();
        c.pen = curve_->pen();
        return c;
    }
    bool axisVisible(PlotAxis which) const override { return axis(which)->visible(); }
    std::pair<double, double> axisRange(PlotAxis which) const override {
        const QCPRange r = axis(which)->range();
        return {r.lower, r.upper};
    }

private:
    QCPAxis* axis(PlotAxis which) const {
        switch (which) {
            case PlotAxis::Left: return yAxis;
            case PlotAxis::Bottom: return xAxis;
            case PlotAxis::Right: return yAxis2;
            case PlotAxis::Top: return xAxis2;
        }
        // Reached only for a value outside the four named axes.
        return yAxis;
    }

    QCPGraph* curve_ = nullptr;
};

}  // namespace

// The plot is parented to `parent`, which deletes it along with itself.
pel::PlotBackend* pel::make_plot_backend(QWidget* parent) { return new CustomPlot(parent); }
