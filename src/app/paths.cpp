#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pel::app {

namespace {
QStringList resourceDirs() {
    const QString exe = executableDir();
    QStringList dirs{QDir::cleanPath(exe + "/../share/pelorin"), exe + "/resources"};
#ifdef PELORIN_BUILD_RESOURCES
    dirs << QStringLiteral(PELORIN_BUILD_RESOURCES);
#endif
#ifdef PELORIN_SOURCE_RESOURCES
    dirs << QStringLiteral(PELORIN_SOURCE_RESOURCES);
#endif
    return dirs;
}
}  // namespace

QString executableDir() {
    if (QCoreApplication::instance()) return QDir(QCoreApplication::applicationDirPath()).absolutePath();
    return QDir::currentPath();
}

QString resource_path(const QString& name) {
    const QStringList dirs = resourceDirs();
    for (const QString& d : dirs)
        if (QFileInfo::exists(d + "/" + name)) return d + "/" + name;
    for (const QString& d : dirs)
        if (QFileInfo(d).isDir()) return d + "/" + name;
    return dirs.back() + "/" + name;
}

QString data_path(const QString& name) { return executableDir() + "/" + name; }

QString iniFilePath(const QString& dataDirOverride) {
    static const QString kIni = QStringLiteral("pelorin_ini.yaml");
    if (!dataDirOverride.isEmpty()) return QDir(dataDirOverride).absoluteFilePath(kIni);
    const QFileInfo exeDir(executableDir());
    if (exeDir.isDir() && exeDir.isWritable()) return data_path(kIni);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return QDir(config).absoluteFilePath(kIni);
}

}  // namespace pel::app
