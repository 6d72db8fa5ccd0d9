// Start-up of the two programs, whole processes, as a user meets it:
//   CliHelp         `pelorin-cli --help`, spawn to exit (wall time; counter cpu_ms: the child's
//                   user + system time): answered with Qt Core alone
//   CliUsageError   `pelorin-cli crop` without its arguments: refused before any plugin is loaded
//   CliAngles       `pelorin-cli angles 2024-01-01`: a real command, its plugin loaded (the
//                   start-up every command pays)
//   WindowShownCold a new process (this program again, in its child role) from spawn to the
//                   main window shown: loading the libraries, the application, the form, the window
//   LinkCost/N      a bare window from spawn to shown, linked with Qt Widgets only (0), and with
//                   Qt Network (1), QCustomPlot and Qt Print Support (2), Qt Multimedia (3): the
//                   difference to 0 is what linking that library directly costs a cold start
// It also prints how many shared libraries each program loads (ldd).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <algorithm>

#include "app/main_wnd_ui.h"
#include "common/temp_dir.h"

extern char** environ;

namespace {

const char* gSelf = nullptr;

struct Spawned {
    double wallMs = 0, cpuMs = 0;
};

// Runs argv to its end, standard output into `out` (-1: /dev/null), standard error into
// /dev/null; the child's times.
Spawned run(std::vector<const char*> argv, int out = -1) {
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    else posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return {-1, -1};
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Spawned s;
    s.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    s.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return s;
}

void CliHelp(benchmark::State& state) {
    double cpu = 0;
    for (auto _ : state) {
        const Spawned s = run({PELORIN_CLI, "--help"});
        if (s.wallMs < 0) state.SkipWithError("cannot start pelorin-cli");
        state.SetIterationTime(s.wallMs / 1000.0);
        cpu += s.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}
BENCHMARK(CliHelp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void spawnCli(benchmark::State& state, std::vector<const char*> argv) {
    double cpu = 0;
    for (auto _ : state) {
        const Spawned s = run(argv);
        if (s.wallMs < 0) state.SkipWithError("cannot start pelorin-cli");
        state.SetIterationTime(s.wallMs / 1000.0);
        cpu += s.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void CliUsageError(benchmark::State& state) { spawnCli(state, {PELORIN_CLI, "crop"}); }
BENCHMARK(CliUsageError)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void CliAngles(benchmark::State& state) { spawnCli(state, {PELORIN_CLI, "angles", "2024-01-01"}); }
BENCHMARK(CliAngles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

// The child prints the milliseconds from its spawn to the window shown; the parent reads them.
void shownCold(benchmark::State& state, const std::string& program, bool windowChild) {
    double cpu = 0;
    for (auto _ : state) {
        std::FILE* tmp = std::tmpfile();
        const auto spawnedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::string stamp = std::to_string(spawnedAt);
        const Spawned s = windowChild ? run({program.c_str(), "--window-child", stamp.c_str()}, fileno(tmp))
                                      : run({program.c_str(), stamp.c_str()}, fileno(tmp));
        std::rewind(tmp);
        // The window prints its own lines first; the child's figure follows its marker.
        double ms = -1;
        char line[512];
        while (std::fgets(line, sizeof line, tmp))
            if (std::strncmp(line, "shown-ms ", 9) == 0) ms = std::atof(line + 9);
        if (ms < 0) state.SkipWithError("the window was not shown");
        std::fclose(tmp);
        state.SetIterationTime(ms / 1000.0);
        cpu += s.cpuMs;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void WindowShownCold(benchmark::State& state) { shownCold(state, gSelf, true); }
BENCHMARK(WindowShownCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

std::vector<std::string> linkCostChildren() {
    std::vector<std::string> list;
    std::string all = PELORIN_LINK_COST_CHILDREN;
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t comma = std::min(all.find(',', start), all.size());
        list.push_back(all.substr(start, comma - start));
        start = comma + 1;
    }
    return list;
}

void LinkCost(benchmark::State& state) { shownCold(state, linkCostChildren().at(state.range(0)), false); }
BENCHMARK(LinkCost)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

int windowChild(int argc, char** argv, long long spawnedAt) {
    pel::testing::TempDir data;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(data.path().string()));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("fusion");
    main_wnd_UI::Options o;
    o.dataDir = QString::fromStdString(data.path().string());
    o.versionUrl = QString();  // no network
    o.dialogs = std::make_unique<pel::app::ScriptedDialogs>();
    main_wnd_UI w(std::move(o));
    w.show();
    if (!QTest::qWaitForWindowExposed(&w)) return 1;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::duration(now - spawnedAt)).count();
    std::printf("\nshown-ms %.3f\n", ms);
    std::fflush(stdout);
    return 0;
}

int libraries(const char* program) {
    const std::string command = std::string("ldd ") + program + " | wc -l";
    std::FILE* p = popen(command.c_str(), "r");
    int n = -1;
    if (p && std::fscanf(p, "%d", &n) != 1) n = -1;
    if (p) pclose(p);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--window-child") == 0) {
        int one = 1;
        return windowChild(one, argv, std::stoll(argv[2]));
    }
    gSelf = argv[0];
    std::printf("libraries loaded at start (ldd): pelorin-cli %d, pelorin %d\n", libraries(PELORIN_CLI),
                libraries(PELORIN_APP));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
