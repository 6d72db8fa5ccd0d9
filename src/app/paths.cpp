#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pel::app {

// The installed resource folder relative to the executable's folder: bin/ -> ../share/pelorin;
// each program that compiles this file is told its own (CMake computes it from the install layout).
#ifndef PELORIN_INSTALLED_RESOURCES
#define PELORIN_INSTALLED_RESOURCES "../share/pelorin"
#endif

namespace {
QString installedResourceDir() {
    return QDir::cleanPath(executableDir() + QStringLiteral("/" PELORIN_INSTALLED_RESOURCES));
}

QStringList resourceDirs() {
    const QString exe = executableDir();
    QStringList dirs{installedResourceDir(), exe + "/resources"};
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

bool runsInstalled() { return QFileInfo::exists(installedResourceDir() + "/pelorin.ui"); }

QString iniFilePath(const QString& dataDirOverride) {
    static const QString kIni = QStringLiteral("pelorin_ini.yaml");
    if (!dataDirOverride.isEmpty()) return QDir(dataDirOverride).absoluteFilePath(kIni);
    const QFileInfo exeDir(executableDir());
    if (!runsInstalled() && exeDir.isDir() && exeDir.isWritable()) return data_path(kIni);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
                           kSettingsOrganisation + "/" + kSettingsApplication;
    QDir().mkpath(config);
    return QDir(config).absoluteFilePath(kIni);
}

}  // namespace pel::app
