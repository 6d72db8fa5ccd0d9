/*
 * Keeps one process-wide print sink behind a mutex and sends text to it, or to standard output
 * while it is empty; also holds translation and number formatting for printed parts.
 */
#include "core/print.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace pel {

namespace {
std::mutex sinkMutex;
PrintSink& currentSink() {
    static PrintSink sink;
    return sink;
}
}  // namespace

PrintSink setPrintSink(PrintSink sink) {
    std::lock_guard lock(sinkMutex);
    PrintSink old = std::move(currentSink());
    currentSink() = std::move(sink);
    return old;
}

void printText(std::string_view text) {
    // The sink is copied under the lock and called after the lock is released, so a sink that
    // prints or installs another sink does not deadlock.
    PrintSink sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = currentSink();
    }
    if (sink) {
        sink(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
}

void printFlush() { std::fflush(stdout); }

std::string tr(const char* source) {
    if (!QCoreApplication::instance()) return source;
    return QCoreApplication::translate("main_wnd_UI", source).toStdString();
}

std::string toText(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace pel
