// The grid tab's computations: the overlay for a date, the saved 800-pixel picture, turning
// a 2000 x 2000 disk by P, and finding the disk of a 2048 x 2048 GONG picture and placing it over
// a 2000 x 2000 one (each blink to GONG places it).

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <opencv2/imgproc.hpp>

#include "grid/gong_image.h"
#include "grid/grid_geometry.h"
#include "grid/grid_render.h"
#include "grid/img_rotate.h"
#include "grid/solar_angles.h"

namespace {

using namespace pel::grid;

// One disk geometry for every benchmark below, so the overlay, the raster and the GONG placement
// all work on the same disk as the 2000 x 2000 images made here.
const DiskGeometry kDisk{1000, 1000, 900};

// The argument turns the graduations off (0) or on (1), giving two rows that differ only in them.
void BM_AnglesAndOverlay(benchmark::State& state) {
    GridOptions o;
    o.graduations = state.range(0) != 0;
    o.textHeight = 12;
    for (auto _ : state) {
        // The angles are computed inside the loop, so each iteration times both the angle
        // computation and the overlay built from them.
        const AngleTexts a = angle_P_B0("2026-09-08T14:15:05");
        benchmark::DoNotOptimize(grid_overlay(kDisk, "2026-09-08T14:15:05", a, o));
    }
}
BENCHMARK(BM_AnglesAndOverlay)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The overlay is built once before the loop; only the 8-bit display conversion and the raster
// drawing are timed.
void BM_RenderRaster(benchmark::State& state) {
    cv::Mat img(2000, 2000, CV_16U);
    cv::randu(img, 0, 60000);
    GridOptions o;
    o.graduations = true;
    o.textHeight = default_text_height("2026-09-08T14:15:05");
    const GridOverlay g = grid_overlay(kDisk, "2026-09-08T14:15:05", angle_P_B0("2026-09-08T14:15:05"), o);
    for (auto _ : state) benchmark::DoNotOptimize(render_grid_raster(display_8bit(img), g, grid_colours(0)));
}
BENCHMARK(BM_RenderRaster)->Unit(benchmark::kMillisecond);

void BM_ImgRotate(benchmark::State& state) {
    cv::Mat img(2000, 2000, CV_16U);
    cv::randu(img, 0, 60000);
    for (auto _ : state) benchmark::DoNotOptimize(img_rotate(img, 22.79, 1003.5, 998.0));
}
BENCHMARK(BM_ImgRotate)->Unit(benchmark::kMillisecond);

// An 8-bit 2048 x 2048 picture of level 10 with a filled circle of level 190 (thickness -1 fills
// it), a disk for gong_disk to find.
cv::Mat gongPicture() {
    cv::Mat m(2048, 2048, CV_8U, cv::Scalar(10));
    cv::circle(m, {1024, 1030}, 920, cv::Scalar(190), -1);
    return m;
}

void BM_GongDisk(benchmark::State& state) {
    const cv::Mat m = gongPicture();
    for (auto _ : state) benchmark::DoNotOptimize(gong_disk(m));
}
BENCHMARK(BM_GongDisk)->Unit(benchmark::kMillisecond);

// The disk is found once outside the loop, so only the placement is timed; the angle is turned
// from degrees to radians.
void BM_GongAligned(benchmark::State& state) {
    const cv::Mat m = gongPicture();
    const DiskGeometry g = gong_disk(m);
    const GridFrame f{kDisk, 22.79 * 3.14159265358979 / 180, 0, 0, Mirror{true, false}, {2000, 2000}};
    for (auto _ : state) benchmark::DoNotOptimize(gong_aligned(m, g, f));
}
BENCHMARK(BM_GongAligned)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before the QGuiApplication is built, so the benchmark runs
    // without a display while still having fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the picture's texts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
