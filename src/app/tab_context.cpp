#include "app/tab_context.h"

#include <QStatusBar>

#include "app/paths.h"
#include "widgets/image_view.h"

namespace pel::app {

QStatusBar* TabContext::statusBar() const { return window_->statusBar(); }

ImageView* TabContext::view(const char* objectName) const { return widget<ImageView>(objectName); }

QString TabContext::resourcePath(const QString& name) const { return resource_path(name); }

}  // namespace pel::app
