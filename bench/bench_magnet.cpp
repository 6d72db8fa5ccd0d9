// The magnetogram of two polarisations of 3 + 3 images of 2000 x 2000 (12 ORVA-like 16-bit FITS
// files, disk radius 900): reading the twelve files alone, the computation alone on images already
// in memory (all that magnetogramme() does after reading: crops, sums, means, V, I, continuum,
// magnetogram) on one thread and on all, the whole magnetogramme() (read and compute), and the
// whole run with its eight result files. The CPU column is the process CPU time of all threads.
// Reading and computing are also timed "cold", as a single run meets the memory (see coolDown).
// Runs lend their arrays to the next through MagnetBuffers, as the tab's runs do; the first run of
// a process (pelorin-cli's one run) has none to borrow: BM_MagnetogrammeFirstRun.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <opencv2/core.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/sun_model.h"
#include "magnet/magnet.h"
#include "magnet/magnet_run.h"

namespace {

namespace fs = std::filesystem;
using namespace pel::magnet;

constexpr int kSize = 2000;
constexpr int kRadius = 900;
constexpr int kCount = 3;

struct Series {
    std::string dir;
    std::vector<std::string> droite, gauche;  // short names
    std::vector<std::string> paths;           // reading order, without ".fits"
    ~Series() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

const Series& series() {
    static const Series s = [] {
        Series out;
        out.dir = (fs::temp_directory_path() / "pelorin-bench-magnet").string();
        fs::create_directories(out.dir);
        pel::demo::SunModel sun(kRadius, 17);
        const cv::Mat disk = sun.render({kSize, kSize}, {kSize / 2.0, kSize / 2.0});
        const cv::Mat field = sun.field({kSize, kSize}, {kSize / 2.0, kSize / 2.0}) * 0.1;
        for (const char* root : {"droite_", "gauche_"})
            for (int k = 1; k <= kCount; ++k)
                for (const char* wing : {"b-", "r-"}) {
                    const double sign = (root[0] == 'd' ? 1 : -1) * (wing[0] == 'b' ? 1 : -1);
                    cv::Mat img = disk.mul(1.0 + sign * field);
                    pel::FitsHeader hdr;
                    hdr.setInteger("ORVA_XC", kSize / 2);
                    hdr.setInteger("ORVA_YC", kSize / 2);
                    hdr.setInteger("ORVA_R", kRadius);
                    const std::string name = std::string(root) + wing + std::to_string(k);
                    pel::save_fits_image(pel::join_path(out.dir, name + ".fits"), pel::demo::to_u16_scaled(img, 40000),
                                         hdr, 16);
                    (root[0] == 'd' ? out.droite : out.gauche).push_back(name + ".fits");
                    out.paths.push_back(pel::join_path(out.dir, name));
                }
        return out;
    }();
    return s;
}

// "Cold" runs: before each iteration, untimed, the C library gives its free memory back to the
// system and the benchmark waits a few seconds, as between two runs by a user. On virtual
// machines that hand freed memory back to the host, the pages a run then touches first cost far
// more than pages just used: a single run pays that, a loop of warm iterations does not.
constexpr int kColdPauseSeconds = 3;

void coolDown(benchmark::State& state, bool cold) {
    if (!cold) return;
    state.PauseTiming();
    malloc_trim(0);
    std::this_thread::sleep_for(std::chrono::seconds(kColdPauseSeconds));
    state.ResumeTiming();
}

// Argument: cold (1) or warm (0).
void BM_ReadTwelveFiles(benchmark::State& state) {
    const Series& s = series();
    for (auto _ : state) {
        coolDown(state, state.range(0) != 0);
        for (const auto& p : s.paths) benchmark::DoNotOptimize(load_fits_image(p, ".fits").image.data);
    }
}
BENCHMARK(BM_ReadTwelveFiles)
    ->ArgName("cold")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ReadTwelveFiles)
    ->ArgName("cold")
    ->Arg(1)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// Everything magnetogramme() does after reading (keyword checks, crops, sums, means, V, I,
// continuum, magnetogram), the twelve images being in memory: each "read" hands out one of them.
// Arguments: the number of threads (1, or the machine's), cold (1) or warm (0).
void BM_ComputeFromMemory(benchmark::State& state) {
    const Series& s = series();
    std::map<std::string, pel::FitsImage> images;
    for (const auto& p : s.paths) images[p] = load_fits_image(p, ".fits");
    const FitsReader fromMemory = [&](const std::string& name, const std::string&) { return images.at(name); };
    const int threads = cv::getNumThreads();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    // The tab's runs after its first: the buffers of one run ready for the next.
    MagnetBuffers spare;
    if (auto first = magnetogramme(s.dir + "/", "droite_", "gauche_", kCount, kCount, {}, {}, fromMemory, &spare))
        spare.recycle(std::move(*first));
    for (auto _ : state) {
        coolDown(state, state.range(1) != 0);
        auto m = magnetogramme(s.dir + "/", "droite_", "gauche_", kCount, kCount, {}, {}, fromMemory, &spare);
        if (!m) state.SkipWithError("magnetogramme failed");
        benchmark::DoNotOptimize(m);
        if (m) spare.recycle(std::move(*m));
    }
    cv::setNumThreads(threads);
}
const int kThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
BENCHMARK(BM_ComputeFromMemory)
    ->ArgNames({"threads", "cold"})
    ->Args({1, 0})
    ->Args({kThreads, 0})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_ComputeFromMemory)
    ->ArgNames({"threads", "cold"})
    ->Args({1, 1})
    ->Args({kThreads, 1})
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_Magnetogramme(benchmark::State& state) {
    const Series& s = series();
    MagnetBuffers spare;  // as in BM_ComputeFromMemory
    if (auto first = magnetogramme(s.dir + "/", "droite_", "gauche_", kCount, kCount, {}, {}, {}, &spare))
        spare.recycle(std::move(*first));
    for (auto _ : state) {
        auto m = magnetogramme(s.dir + "/", "droite_", "gauche_", kCount, kCount, {}, {}, {}, &spare);
        if (!m) state.SkipWithError("magnetogramme failed");
        benchmark::DoNotOptimize(m);
        if (m) spare.recycle(std::move(*m));
    }
}
BENCHMARK(BM_Magnetogramme)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A run with no earlier one to borrow from, the memory given back to the system before it.
void BM_MagnetogrammeFirstRun(benchmark::State& state) {
    const Series& s = series();
    for (auto _ : state) {
        coolDown(state, true);
        auto m = magnetogramme(s.dir + "/", "droite_", "gauche_", kCount, kCount);
        if (!m) state.SkipWithError("magnetogramme failed");
        benchmark::DoNotOptimize(m);
    }
}
BENCHMARK(BM_MagnetogrammeFirstRun)->Iterations(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_RunMagnetWithResults(benchmark::State& state) {
    const Series& s = series();
    const std::string out = pel::join_path(s.dir, "out");
    fs::create_directories(out);
    MagnetBuffers spare;  // as in BM_ComputeFromMemory
    run_magnet(s.droite, s.gauche, s.dir, out, {}, {}, &spare);
    for (auto _ : state) {
        const MagnetRun run = run_magnet(s.droite, s.gauche, s.dir, out, {}, {}, &spare);
        if (!run.ok) state.SkipWithError("run failed");
    }
}
BENCHMARK(BM_RunMagnetWithResults)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
