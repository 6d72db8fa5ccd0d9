// Speed and memory of the mosaic on three 16-bit grey strips of 700 x 1500 (disk radius 600,
// centres 400 rows apart, 300 rows of overlap: five pyramid levels), the whole run as the tab
// and the command do it: read and prepare the strips, assemble, write the PNG (and the FITS for
// FITS strips). Also the whole `pelorin-cli mosaic --sharp none` process on the same strips
// (start-up included; cli_peak_rss_MB is that process's peak) and the join alone.
//
//   build/bench/bench_mosaic                 the benchmarks; peak_rss_MB is the process's peak
//   build/bench/bench_mosaic --run-once fits one whole run on FITS strips (png: PNG strips), then its
//                                             time and peak RSS
//   build/bench/bench_mosaic --demo DIR      the demo strips written into DIR/mosaic and joined
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/fits_header.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/demo_mosaic.h"
#include "demo/sun_model.h"
#include "mosaic/blend_bands.h"
#include "mosaic/mosaic.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 1500, kH = 700, kRadius = 600, kStep = 400;

double cpuSeconds() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

double peakRssMB() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss / 1024.0;
}

// Starts argv[0] with its output dropped and waits for it; false when it cannot start or fails.
bool spawnAndWait(std::vector<std::string> args, rusage* usage = nullptr) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return false;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return false;
    if (usage) *usage = ru;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string stripsDir() { return (fs::temp_directory_path() / "pelorin-bench-mosaic").string(); }

// Writes three strips of one Sun into `dir`, the first the bottom of the disk (rows counted from
// the bottom), as _disk.png with their logs and as _recon.fits.
void writeStrips(const std::string& dir) {
    fs::create_directories(dir);
    const pel::demo::SunModel sun(kRadius, 11);
    for (int i = 0; i < 3; ++i) {
        const int centreRow = 650 - i * kStep;  // from the bottom of the strip
        const cv::Mat img = pel::demo::to_u16_scaled(
            sun.render({kW, kH}, {kW / 2.0, double(kH - 1 - centreRow)}) * (1.0 + 0.03 * i), 52000);
        const std::string base = pel::join_path(dir, "_strip" + std::to_string(i));
        pel::write_image(base + "_disk.png", img);
        pel::demo::write_orva_log(base + "_log.txt", "strip.ser", kW / 2, centreRow, kRadius, 0, kH, 0, kW,
                                  "2026-06-14T10:00:00.000");
        pel::FitsHeader hdr;
        hdr.setInteger("CENTER_X", kW / 2);
        hdr.setInteger("CENTER_Y", centreRow);
        hdr.setInteger("SOLAR_R", kRadius);
        hdr.setInteger("ORVA_Y1", 0);
        hdr.setInteger("ORVA_Y2", kH);
        hdr.setInteger("ORVA_X1", 0);
        hdr.setInteger("ORVA_X2", kW);
        cv::Mat stored;
        cv::flip(img, stored, 0);
        pel::save_fits_image(base + "_recon.fits", stored, hdr, 16);
    }
}

struct Strips {
    std::string dir;
    std::vector<std::string> png, fits;
};

// The strips' paths; they are written first when missing, by a process of their own, so that
// this one's peak memory stays that of the runs it measures.
const Strips& strips() {
    static Strips s = [] {
        Strips out;
        out.dir = stripsDir();
        for (int i = 0; i < 3; ++i) {
            const std::string base = pel::join_path(out.dir, "_strip" + std::to_string(i));
            out.png.push_back(base + "_disk.png");
            out.fits.push_back(base + "_recon.fits");
        }
        if (!fs::exists(out.fits.back()) && !spawnAndWait({"/proc/self/exe", "--write-strips"}))
            std::fprintf(stderr, "the strips could not be written into %s\n", out.dir.c_str());
        return out;
    }();
    return s;
}

struct Quiet {
    pel::PrintSink previous = pel::setPrintSink([](std::string_view) {});
    ~Quiet() { pel::setPrintSink(previous); }
};

void wholeRun(benchmark::State& state, const std::vector<std::string>& files) {
    const std::string out = (fs::temp_directory_path() / "pelorin-bench-mosaic-out").string();
    fs::create_directories(out);
    Quiet quiet;
    for (auto _ : state) {
        const auto res = pel::run_mosaic(files, out, 0);
        if (res.status != pel::MosaicStatus::Done) state.SkipWithError("the mosaic failed");
        benchmark::DoNotOptimize(res.im.data);
    }
    state.counters["peak_rss_MB"] = peakRssMB();
}

void BM_MosaicWholeRunPng(benchmark::State& state) { wholeRun(state, strips().png); }
void BM_MosaicWholeRunFits(benchmark::State& state) { wholeRun(state, strips().fits); }

// One `pelorin-cli mosaic` process, its output dropped; false when it fails. Keeps the largest
// peak resident size of the processes (MB) in `peakMB` and adds their CPU time (ms) to `cpuMs`.
bool cliMosaic(const std::vector<std::string>& files, const std::string& out, double& peakMB, double& cpuMs) {
    std::vector<std::string> args{PELORIN_CLI, "mosaic", "--sharp", "none", "--workdir", out};
    args.insert(args.end(), files.begin(), files.end());
    rusage ru{};
    const bool ok = spawnAndWait(args, &ru);
    peakMB = std::max(peakMB, ru.ru_maxrss / 1024.0);
    cpuMs += (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    return ok;
}

void cliRun(benchmark::State& state, const std::vector<std::string>& files) {
    const std::string out = (fs::temp_directory_path() / "pelorin-bench-mosaic-out").string();
    fs::create_directories(out);
    double peak = 0, cpu = 0;
    for (auto _ : state)
        if (!cliMosaic(files, out, peak, cpu)) state.SkipWithError("pelorin-cli mosaic failed");
    // A spawned process starts its peak at its parent's (the kernel counts the parent's pages it
    // shared until exec): the command's figure holds while it is above this process's own, which
    // is why these benchmarks run before the runs inside this process.
    state.counters["cli_peak_rss_MB"] = peak;
    state.counters["bench_peak_rss_MB"] = peakRssMB();
    state.counters["cli_cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_CliMosaicPng(benchmark::State& state) { cliRun(state, strips().png); }
void BM_CliMosaicFits(benchmark::State& state) { cliRun(state, strips().fits); }

// The multiresolution join alone: three canvases of 2100 x 1500, seven levels, collapsed, on
// 64-bit samples and on the 32-bit ones the mosaic takes for 16-bit strips.
template <class T>
void BM_PyramidJoin(benchmark::State& state) {
    std::vector<pel::Image<T>> bands;
    for (int k = 0; k < 3; ++k) {
        pel::Image<T> b(kH, kW);
        for (std::size_t i = 0; i < b.size(); ++i) b.data()[i] = T((i * 2654435761u) % 50000);
        bands.push_back(std::move(b));
    }
    for (auto _ : state) {
        pel::PyramidJoin<T> join(3 * kH, kW, 7, {550, 950});
        for (int k = 0; k < 3; ++k) join.add(k, pel::band_laplacian_pyramid(bands[k], k * kStep, 3 * kH, 7));
        auto J = join.collapse(kW);
        benchmark::DoNotOptimize(J.data());
    }
}

BENCHMARK(BM_CliMosaicPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CliMosaicFits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicWholeRunPng)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MosaicWholeRunFits)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyramidJoin<std::int64_t>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PyramidJoin<std::int32_t>)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--demo") == 0) {
        // The demo data set's strips written into DIR/mosaic and joined, PNG and FITS.
        const std::string d = pel::demo::write_mosaic_demo(argv[2]);
        for (const char* ext : {"_disk.png", "_recon.fits"}) {
            std::vector<std::string> files;
            for (const auto& e : fs::directory_iterator(d))
                if (e.path().string().ends_with(ext)) files.push_back(e.path().string());
            std::sort(files.begin(), files.end());
            const auto t0 = std::chrono::steady_clock::now();
            const auto res = pel::run_mosaic(files, d, 1);
            std::printf("%s: %.0f ms\n", res.nom_base.c_str(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3);
            if (res.status != pel::MosaicStatus::Done) return 1;
        }
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--write-strips") == 0) {
        writeStrips(stripsDir());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--run-once") == 0) {
        const Strips& s = strips();
        const double before = peakRssMB();
        const auto& files = std::strcmp(argv[2], "fits") == 0 ? s.fits : s.png;
        const std::string out = (fs::temp_directory_path() / "pelorin-bench-mosaic-out").string();
        fs::create_directories(out);
        const double cpu0 = cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        const auto res = pel::run_mosaic(files, out, 0);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::printf("run: %.0f ms wall, %.0f ms CPU; peak RSS %.1f MB (%.1f MB before the run)\n", wall * 1e3,
                    (cpuSeconds() - cpu0) * 1e3, peakRssMB(), before);
        return res.status == pel::MosaicStatus::Done ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
