/*
 * Finds module files among candidate folders derived from the executable's location and from
 * compile-time paths. It then loads a module with QLibrary and resolves one entry symbol, throwing
 * std::runtime_error when the load or the lookup fails.
 */
#include "core/module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <stdexcept>

namespace pel {

QString module_path(const QString& name) {
    // The running program's folder (the working folder before the application exists).
    const QString exe = QCoreApplication::instance() ? QDir(QCoreApplication::applicationDirPath()).absolutePath()
                                                     : QDir::currentPath();
#ifdef PELORIN_INSTALLED_MODULES
    // PELORIN_INSTALLED_MODULES is a string literal joined to "/" at compile time, giving a folder
    // relative to the executable.
    QStringList dirs{QDir::cleanPath(exe + "/" PELORIN_INSTALLED_MODULES), exe + "/libexec"};
#else
    QStringList dirs{QDir::cleanPath(exe + "/../libexec/pelorin"), exe + "/libexec"};
#endif
#ifdef PELORIN_BUILD_LIBEXEC
    dirs << QStringLiteral(PELORIN_BUILD_LIBEXEC);
#endif
    for (const QString& d : dirs)
        if (QFileInfo::exists(d + "/" + name)) return d + "/" + name;
    // When no candidate holds the module, the path in the last folder is returned, so the later
    // load error names a concrete file.
    return dirs.back() + "/" + name;
}

void* module_entry(const QString& name, const char* symbol) { return module_entry_at(module_path(name), symbol); }

void* module_entry_at(const QString& path, const char* symbol) {
    // QLibrary keeps a loaded library until the process ends unless unload() is called.
    QLibrary module(path);
    if (!module.load())
        throw std::runtime_error("cannot load " + module.fileName().toStdString() + ": " + module.errorString().toStdString());
    void* entry = reinterpret_cast<void*>(module.resolve(symbol));
    if (!entry) throw std::runtime_error(module.fileName().toStdString() + " lacks " + symbol);
    return entry;
}

}  // namespace pel
