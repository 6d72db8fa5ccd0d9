// Processing of one 2000 x 2000 16-bit disk: colourisation (calcium), the helium action
// (stretch of FITS data and everything after it; the radius look-up reads no file here) and the
// column flattening, on one core and on two (threads:1 / threads:2).

#include <benchmark/benchmark.h>

#include "demo/sun_model.h"
#include "proc/colorise.h"
#include "proc/helium.h"
#include "proc/line_flatten.h"

namespace {

// The image side and disk radius are shared by the synthetic disk and the helium processing.
constexpr int kSize = 2000;
constexpr int kRadius = 900;

// Built once on first use, then shared by every benchmark; each row is scaled by 0.8 + 0.3 * y /
// rows, so row 0 is multiplied by 0.8 and row 1999 by about 1.1, a gradient from top to bottom.
const cv::Mat& disk() {
    static const cv::Mat img = [] {
        pel::demo::SunModel sun(kRadius, 77);
        cv::Mat f = sun.render({kSize, kSize}, {kSize / 2.0, kSize / 2.0});
        for (int y = 0; y < f.rows; ++y) f.row(y) *= 0.8 + 0.3 * y / f.rows;
        return pel::demo::to_u16_scaled(f, 40000);
    }();
    return img;
}

void BM_ColoriseCalcium(benchmark::State& state) {
    const cv::Mat& img = disk();
    // The OpenCV thread count is global and is not restored here; every benchmark sets its own, so
    // their order does not change the results.
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pel::proc::Colorise_Image("Calcium", img));
}
BENCHMARK(BM_ColoriseCalcium)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_ColoriseAuto(benchmark::State& state) {
    const cv::Mat& img = disk();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    // Same image and threads as the calcium row, only the colourisation mode string differs.
    for (auto _ : state) benchmark::DoNotOptimize(pel::proc::Colorise_Image("on", img));
}
BENCHMARK(BM_ColoriseAuto)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_HeliumAction(benchmark::State& state) {
    const cv::Mat& img = disk();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The stretch is inside the loop, so the time covers the whole action, not the processing
        // alone.
        const cv::Mat stretched = pel::proc::helium_stretch(img, true);
        benchmark::DoNotOptimize(pel::proc::helium_process(stretched, kRadius));
    }
}
BENCHMARK(BM_HeliumAction)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_HeliumActionWithContinuum(benchmark::State& state) {
    const cv::Mat& img = disk();
    // The continuum image is made once outside the loop, so only the helium processing that uses
    // it is added to the timed work.
    const cv::Mat continuum = img * 0.3 + 30000;
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const cv::Mat stretched = pel::proc::helium_stretch(img, true);
        benchmark::DoNotOptimize(pel::proc::helium_process(stretched, kRadius, continuum));
    }
}
BENCHMARK(BM_HeliumActionWithContinuum)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_Flatten(benchmark::State& state) {
    const cv::Mat& img = disk();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pel::proc::flatten_disk(img));
}
// Each benchmark runs with one and with two threads, named "threads" in the output.
BENCHMARK(BM_Flatten)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

// The benchmark library's main runs every registered benchmark.
BENCHMARK_MAIN();
