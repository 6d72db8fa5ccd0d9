#include "app/tab_context.h"

#include <QStatusBar>

#include "app/paths.h"
#include "widgets/image_view.h"

namespace pel::app {

QStatusBar* TabContext::statusBar() const { return window_->statusBar(); }

ImageView* TabContext::view(const char* objectName) const { return widget<ImageView>(objectName); }

QString TabContext::resourcePath(const QString& name) const {
    return resourceDir_.isEmpty() ? resource_path(name) : resourceDir_ + "/" + name;
}

}  // namespace pel::app
