#include "app/tab_context.h"

#include <QStatusBar>

#include "app/ini_file.h"
#include "app/paths.h"
#include "widgets/image_view.h"

namespace pel::app {

QStatusBar* TabContext::statusBar() const { return window_->statusBar(); }

ImageView* TabContext::view(const char* objectName) const { return widget<ImageView>(objectName); }

QString TabContext::resourcePath(const QString& name) const {
    return resourceDir_.isEmpty() ? resource_path(name) : resourceDir_ + "/" + name;
}

std::string TabContext::iniValue(const std::string& key, const std::string& fallback) const {
    return ini_ ? ini_->value(key, fallback) : fallback;
}

}  // namespace pel::app
