/*
 * Computes the program's folders once, on first use, and answers every query from that cached
 * result.
 */
#include "core/program_files.h"

#include <dlfcn.h>

#include <QDir>
#include <QFileInfo>

// Installed, the resources relative to the libraries' folder: lib/pelorin -> ../../share/pelorin.
#ifndef PELORIN_LIB_TO_RESOURCES
#define PELORIN_LIB_TO_RESOURCES "../../share/pelorin"
#endif

namespace pel {

namespace {

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

struct Places {
    QString libraries, executable, resources;
    bool installed = false;
};

Places findPlaces() {
    Places p;
    Dl_info info{};
    // dladdr on a function of this library yields the path of the shared library holding it, so
    // the folder is the library's own, whatever executable loaded it.
    if (dladdr(reinterpret_cast<void*>(&library_dir), &info) != 0 && info.dli_fname)
        p.libraries = folderOf(QFile::decodeName(info.dli_fname));
    p.executable = folderOf(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    const QString installed = QDir::cleanPath(p.libraries + QStringLiteral("/" PELORIN_LIB_TO_RESOURCES));
    // Counts as installed when the relative resources folder exists, so that P/lib/pelorin gives
    // P/share/pelorin; otherwise the resources folder beside lib in the build tree is used.
    p.installed = QFileInfo(installed).isDir();
    p.resources = p.installed ? installed : QDir::cleanPath(p.libraries + QStringLiteral("/../resources"));
    return p;
}

const Places& places() {
    static const Places p = findPlaces();
    return p;
}

}  // namespace

QString library_dir() { return places().libraries; }
QString executable_dir() { return places().executable; }
QString resource_dir() { return places().resources; }
QString resource_path(const QString& name) { return places().resources + QLatin1Char('/') + name; }
bool runs_installed() { return places().installed; }

}  // namespace pel
