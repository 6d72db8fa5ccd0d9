#pragma once
// What draws a PlotWidget: a QCustomPlot (with Qt Print Support), made when a plot is first shown
// or used.

#include <QColor>
#include <QPen>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace pel {

enum class PlotAxis { Left, Bottom, Right, Top };

// The one curve of a plot, as the plot holds it.
struct PlotCurve {
    std::vector<double> x, y;
    QString name;
    QPen pen;
};

class PlotBackend {
public:
    virtual ~PlotBackend() = default;
    // The plot's widget, a child of the widget the backend was made for.
    virtual QWidget* widget() = 0;
    virtual void setBackground(const QColor& colour) = 0;
    // Pen and tick label colour of one axis; the tick pen width is the axis pen's.
    virtual void styleAxis(PlotAxis axis, const QPen& pen, const QColor& labelColour) = 0;
    // Replaces the one curve (made on first use), fits the axes to it and draws.
    virtual void setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen,
                          const QString& name) = 0;
    virtual void clearCurve() = 0;
    virtual void setAntialiasing(bool on) = 0;
    virtual void replot() = 0;

    virtual int graphCount() const = 0;
    virtual std::optional<PlotCurve> curve() const = 0;
    virtual bool axisVisible(PlotAxis axis) const = 0;
    virtual std::pair<double, double> axisRange(PlotAxis axis) const = 0;
};

// A new backend whose widget is a child of `parent`.
PlotBackend* make_plot_backend(QWidget* parent);

}  // namespace pel
