/*
 * Locates a plugin in the library folder and checks it before use: the file must exist, carry Qt
 * plugin metadata and declare exactly the IID asked for, and only then is its root object
 * instantiated. Every failure throws PluginError naming the path.
 */
#include "core/plugins.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

#include "core/program_files.h"

namespace pel {

QString plugin_path(const QString& name) { return library_dir() + QLatin1Char('/') + name + QStringLiteral(".so"); }

QObject* plugin_instance(const QString& path, const char* iid) {
    const std::string file = path.toStdString();
    if (!QFileInfo::exists(path)) throw PluginError("plugin not found: " + file);
    // The loader keeps the library loaded for the life of the process (never unloaded here).
    QPluginLoader loader(path);
    const QString found = loader.metaData().value(QStringLiteral("IID")).toString();
    // An empty IID means the file holds no plugin metadata of the expected form.
    if (found.isEmpty())
        throw PluginError("not a plugin of this program: " + file + " (" + loader.errorString().toStdString() + ")");
    if (found != QLatin1String(iid))
        throw PluginError("plugin " + file + " is built for " + found.toStdString() + ", this program needs " + iid +
                          ": install the plugin that came with the program");
    QObject* root = loader.instance();
    if (!root) throw PluginError("cannot load plugin " + file + ": " + loader.errorString().toStdString());
    return root;
}

}  // namespace pel
