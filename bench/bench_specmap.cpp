// One location of the demo spectrum (H-alpha, 800 x 1061, 2.9 micron pixels) in the committed
// atlas (20,500 x 400): grey conversion of the picture, profile, match. On one core and on two
// (threads:1 / threads:2); the CPU column is the process CPU time of all threads. A large
// picture (4096 x 4096) at pixel sizes that halve and double its rows, which the tab runs as a
// job. Also the reading of the grey atlas (once per location by the command, once at start by
// the tab) and of the annotated atlas (at the tab's start).

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_specmap.h"
#include "specmap/locator.h"

namespace {

const std::string kAtlas = PELORIN_RESOURCES "/sun_spectre.png";

const cv::Mat& demoPicture() {
    static const cv::Mat pic = [] {
        pel::testing::TempDir dir;
        pel::demo::write_specmap_demo(dir.path().string());
        return pel::read_image(pel::join_path(dir.file("specmap"), pel::demo::kSpecmapDemoFile));
    }();
    return pic;
}

void BM_Locate(benchmark::State& state) {
    const cv::Mat atlas = pel::specmap::read_atlas(kAtlas);
    const cv::Mat& pic = demoPicture();
    cv::setNumThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const cv::Mat grey = pel::specmap::to_grey8(pic);
        benchmark::DoNotOptimize(pel::specmap::locate_in_atlas(atlas, grey, pel::demo::kSpecmapDemoPixelSize, false));
    }
}
BENCHMARK(BM_Locate)->Arg(1)->Arg(2)->ArgName("threads")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// A large recorded spectrum: the demo's rows repeated down and across to 4096 x 4096.
void BM_LocateLarge(benchmark::State& state) {
    const cv::Mat atlas = pel::specmap::read_atlas(kAtlas);
    cv::Mat big;
    cv::repeat(pel::specmap::to_grey8(demoPicture()), 4, 6, big);
    big = big(cv::Rect(0, 0, 4096, 4096)).clone();
    const double pixelSize = static_cast<double>(state.range(0)) / 10;
    for (auto _ : state) benchmark::DoNotOptimize(pel::specmap::locate_in_atlas(atlas, big, pixelSize, false));
}
BENCHMARK(BM_LocateLarge)->Arg(24)->Arg(96)->ArgName("pixel_size_x10")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAtlas(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pel::specmap::read_atlas(kAtlas));
}
BENCHMARK(BM_ReadAtlas)->Unit(benchmark::kMillisecond);

void BM_ReadAnnotatedAtlas(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pel::read_image(PELORIN_RESOURCES "/sun_spectre_annot_V2.png"));
}
BENCHMARK(BM_ReadAnnotatedAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
