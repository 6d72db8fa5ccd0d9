#pragma once
// Plugins of the program: the parts that need a large library (video playback, pelorin-cli's
// commands) are Qt plugins in the program's library folder (core/program_files.h), loaded the
// first time they are needed. Each implements one interface declared with a versioned IID
// (Q_DECLARE_INTERFACE); a plugin built for another version of the interface, or a file that
// is not one of ours, is refused with a line naming it.
//
// A plugin takes the program's state (pixel limit, print sink, temporary files) from the shared
// libraries the program has loaded already: it never carries a copy of its own.

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

namespace pel {

// A plugin that cannot be used: missing, unloadable, or built for another interface version.
class PluginError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Absolute path of plugin `name` ("pelorin-player") in the program's library folder.
QString plugin_path(const QString& name);

// The root object of the plugin at `path`, checked to implement the interface `iid`; loaded at
// the first call and kept for the process. Throws PluginError.
QObject* plugin_instance(const QString& path, const char* iid);

// The plugin's implementation of `Interface` (declared with Q_DECLARE_INTERFACE).
template <class Interface>
Interface* load_plugin(const QString& name) {
    QObject* root = plugin_instance(plugin_path(name), qobject_interface_iid<Interface*>());
    return qobject_cast<Interface*>(root);
}

}  // namespace pel
