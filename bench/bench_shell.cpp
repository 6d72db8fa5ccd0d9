// Start-up to a shown window, without network (empty version page address).
// Prints the cold start of the process (application, form, window shown) once, then measures
// building and showing the window again.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <chrono>
#include <clocale>
#include <cstdio>

#include "app/main_wnd_ui.h"
#include "common/temp_dir.h"

namespace {

// Created on first use and kept for the whole run, so the settings folder set in main and each
// window's data folder are the same temporary directory.
pel::testing::TempDir& dataDir() {
    static pel::testing::TempDir d;
    return d;
}

// Times building the options, the form and the window up to its first exposure; returns -1 if the
// window is never reported exposed.
double showWindowOnce() {
    QElapsedTimer t;
    t.start();
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(dataDir().path().string());
    o.versionUrl = QString();
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    main_wnd_UI w(std::move(o));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return -1;
    // Read before hiding, and before `w` is destroyed at return, so teardown stays out of the
    // figure.
    const double ms = t.nsecsElapsed() / 1e6;
    w.hide();
    return ms;
}

void BM_StartupToShownWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = showWindowOnce();
        // Manual time is in seconds, so 250 ms becomes 0.25.
        state.SetIterationTime(ms / 1000.0);
    }
}
BENCHMARK(BM_StartupToShownWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Taken before QApplication exists, so the cold figure includes building the application.
    const auto start = std::chrono::steady_clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dataDir().path().string()));
    QApplication app(argc, argv);
    // Numbers are written and parsed with a dot whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("fusion");
    // Run before the benchmark loop, which then measures only warm rebuilds in the same process.
    const double firstWindow = showWindowOnce();
    const double cold = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("cold start (application + first window shown): %.1f ms (window %.1f ms)\n", cold, firstWindow);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
