/*
 * Chooses the ini file's path from three places in order: the override folder, then the
 * executable's folder for a program not installed when it is writable, else the user's
 * configuration folder, created when missing.
 */
#include "app/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pel::app {

QString iniFilePath(const QString& dataDirOverride) {
    static const QString kIni = QStringLiteral("pelorin_ini.yaml");
    if (!dataDirOverride.isEmpty()) return QDir(dataDirOverride).absoluteFilePath(kIni);
    const QFileInfo exeDir(executable_dir());
    if (!runs_installed() && exeDir.isDir() && exeDir.isWritable()) return QDir(exeDir.absoluteFilePath()).absoluteFilePath(kIni);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
                           kSettingsOrganisation + "/" + kSettingsApplication;
    QDir().mkpath(config);
    return QDir(config).absoluteFilePath(kIni);
}

}  // namespace pel::app
