/*
 * Delays creating the QCustomPlot-based drawing until the widget is first shown or asked a
 * question. The style setters record their value in optionals and forward it only when the backend
 * exists. backend() creates it, puts its widget into the layout, replays the recorded styles and
 * replots. Before then clearCurve and replot do nothing, while setCurve and the query methods
 * force creation.
 */
#include "widgets/plot_widget.h"

#include <QVBoxLayout>

#include "widgets/plot_backend.h"

namespace pel {

PlotWidget::PlotWidget(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 80);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

PlotWidget::~PlotWidget() = default;

// Replays in a fixed order (background, axes in enum order, antialiasing) and then replots once.
PlotBackend& PlotWidget::backend() {
    if (backend_) return *backend_;
    backend_.reset(make_plot_backend(this));
    layout()->addWidget(backend_->widget());
    if (background_) backend_->setBackground(*background_);
    // The cast back to PlotAxis relies on axisStyles_ having one slot per enum value, in enum
    // order.
    for (std::size_t a = 0; a < axisStyles_.size(); ++a)
        if (axisStyles_[a]) backend_->styleAxis(static_cast<PlotAxis>(a), axisStyles_[a]->pen, axisStyles_[a]->labelColour);
    if (antialiasing_) backend_->setAntialiasing(*antialiasing_);
    backend_->replot();
    return *backend_;
}

void PlotWidget::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Called only for its effect: the drawing exists from the moment the widget is shown.
    backend();
}

void PlotWidget::setBackground(const QColor& colour) {
    background_ = colour;
    if (backend_) backend_->setBackground(colour);
}

void PlotWidget::styleAxis(PlotAxis axis, const QPen& pen, const QColor& labelColour) {
    axisStyles_[static_cast<std::size_t>(axis)] = AxisStyle{pen, labelColour};
    if (backend_) backend_->styleAxis(axis, pen, labelColour);
}

void PlotWidget::setCurve(const std::vector<double>& x, const std::vector<double>& y, const QPen& pen,
                          const QString& name) {
    backend().setCurve(x, y, pen, name);
}

void PlotWidget::clearCurve() {
    if (backend_) backend_->clearCurve();
}

void PlotWidget::setAntialiasing(bool on) {
    antialiasing_ = on;
    if (backend_) backend_->setAntialiasing(on);
}

void PlotWidget::replot() {
    if (backend_) backend_->replot();
}

int PlotWidget::graphCount() { return backend().graphCount(); }
std::optional<PlotCurve> PlotWidget::curve() { return backend().curve(); }
bool PlotWidget::axisVisible(PlotAxis axis) { return backend().axisVisible(axis); }
std::pair<double, double> PlotWidget::axisRange(PlotAxis axis) { return backend().axisRange(axis); }

}  // namespace pel
