// A window shown and nothing else, built four times with different libraries linked (see
// bench/CMakeLists.txt): bench_startup times each from spawn to shown, so that the difference is
// what linking a library costs a cold start. Prints "shown-ms X" like the window's child.

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const long long spawnedAt = std::stoll(argv[1]);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QMainWindow w;
    w.resize(800, 600);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::duration(now - spawnedAt)).count();
    std::printf("shown-ms %.3f\n", ms);
    return 0;
}
