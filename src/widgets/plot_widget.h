#pragma once
// PlotWidget: a plot with its four axes (left, bottom, right, top) shown, the right and top ones
// following the left and bottom ranges, as the form loader creates it for plots. The drawing is
// QCustomPlot's, made when the plot is first shown or used (widgets/plot_backend.h): styles set
// before then are kept and handed over.

#include <QWidget>

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "widgets/plot_backend.h"

namespace pel {

class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);
    ~PlotWidget() override;

    void setBackground(const QColor& colour);
    // Pen and tick label colour of one axis; the tick pen width is the axis pen's.
    void styleAxis(PlotAxis axis, const QPen& pen, const QColor& labelColour);
    // Replaces the one curve of the plot (made on first use) and fits the axes to it.
    void setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen,
                  const QString& name = QString());
    void clearCurve();
    void setAntialiasing(bool on);
    void replot();

    // What the plot holds (the drawing is made for the question).
    int graphCount();
    std::optional<PlotCurve> curve();
    bool axisVisible(PlotAxis axis);
    std::pair<double, double> axisRange(PlotAxis axis);
    // True once the drawing is made.
    bool drawn() const { return backend_ != nullptr; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The drawing, made at the first call, with the styles kept so far.
    PlotBackend& backend();

    std::unique_ptr<PlotBackend> backend_;
    std::optional<QColor> background_;
    struct AxisStyle {
        QPen pen;
        QColor labelColour;
    };
    std::array<std::optional<AxisStyle>, 4> axisStyles_;
    std::optional<bool> antialiasing_;
};

}  // namespace pel
