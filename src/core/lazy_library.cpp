/*
 * The constructor tries the versioned name and then the fallback, keeping a message when both
 * fail. resolveSymbol returns null for an unloaded library and records only the first missing
 * symbol, so error() reports the earliest problem.
 */
#include "core/lazy_library.h"

namespace pel {

LazyLibrary::LazyLibrary(const std::string& what, const QString& file, const QString& version, const QString& fallback)
    : what_(what) {
    // Never unloaded: the library stays for the life of the process.
    library_.setFileNameAndVersion(file, version);
    if (library_.load()) return;
    if (!fallback.isEmpty()) {
        library_.setFileName(fallback);
        if (library_.load()) return;
    }
    error_ = "cannot load " + what_ + ": " + library_.errorString().toStdString();
}

QFunctionPointer LazyLibrary::resolveSymbol(const char* symbol) {
    if (!library_.isLoaded()) return nullptr;
    QFunctionPointer f = library_.resolve(symbol);
    if (!f && error_.empty()) error_ = what_ + " lacks " + symbol;
    return f;
}

}  // namespace pel
