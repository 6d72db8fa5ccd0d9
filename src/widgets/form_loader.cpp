#include "widgets/form_loader.h"

#include "widgets/image_view.h"
#include "widgets/plot_widget.h"

namespace pel {

FormLoader::FormLoader(QObject* parent) : QUiLoader(parent) {}

QWidget* FormLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
    QWidget* w = nullptr;
    if (className == QLatin1String("ImageView"))
        w = new ImageView(parent);
    else if (className == QLatin1String("PlotWidget"))
        w = new PlotWidget(parent);
    else
        return QUiLoader::createWidget(className, parent, name);
    w->setObjectName(name);
    return w;
}

}  // namespace pel
