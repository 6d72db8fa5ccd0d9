// One location of the demo spectrum (H-alpha, 800 x 1061, 2.9 micron pixels) in the committed
// atlas (20,500 x 400): grey conversion of the picture, profile, match. On one core and on two
// (threads:1 / threads:2); the CPU column is the process CPU time of all threads. Also the
// reading of the atlas, done once per location by the tab and the command.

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

void BM_ReadAtlas(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pel::specmap::read_atlas(kAtlas));
}
BENCHMARK(BM_ReadAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
