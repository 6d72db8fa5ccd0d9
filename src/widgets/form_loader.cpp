#include "widgets/form_loader.h"

#include <QCoreApplication>

#include "widgets/image_view.h"
#include "widgets/plot_widget.h"

namespace pel {

namespace {

// QUiLoader's constructor loads every plugin in the "designer" folder of each library path
// (Qt Quick's pulls Quick and QML, four large libraries, into every start of the window). The
// form holds Qt's own widgets and ours only, so the library paths are hidden from it while it is
// built and given back at once.
QStringList gHiddenPaths;

QObject* hideLibraryPaths(QObject* parent) {
    gHiddenPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths({});
    return parent;
}

}  // namespace

FormLoader::FormLoader(QObject* parent) : QUiLoader(hideLibraryPaths(parent)) {
    QCoreApplication::setLibraryPaths(gHiddenPaths);
    clearPluginPaths();
}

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
