// Speed of the stacking maths on 2000 x 2000 16-bit images (the size of a large ORVA disk image).
//   measure+correct of one pair (38,809 patches, all on the disk), from memory and from files;
//   its parts; and `pelorin-cli stack` on a series of five such images, end to end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"
#include "stack/dedistord.h"
#include "stack/stack_run.h"

namespace {

constexpr int kSize = 2000;

// A disk image of the series: the Sun deformed by its own seeing. With `fullFrame` the disk covers
// the whole frame, so that every patch of the grid is measured.
cv::Mat sunImage(int index, bool fullFrame) {
    static const pel::demo::SunModel sunFull(1500, 7), sunDisk(900, 7);
    const pel::demo::SunModel& sun = fullFrame ? sunFull : sunDisk;
    cv::Mat img = sun.render({kSize, kSize}, {kSize / 2.0, kSize / 2.0});
    if (index > 0) img = pel::demo::apply_displacement(img, pel::demo::seeing_field(img.size(), 2.5, 150, 100 + index));
    cv::GaussianBlur(img, img, cv::Size(), 0.8 + 0.3 * index);
    return pel::demo::to_u16_scaled(img, 52000);
}

struct Pair {
    cv::Mat ref, def;
    std::string refFile, defFile;
};

const Pair& pair() {
    static Pair p = [] {
        Pair q;
        q.ref = sunImage(0, true);
        q.def = sunImage(1, true);
        const auto dir = std::filesystem::temp_directory_path() / "pelorin-bench-stack-pair";
        std::filesystem::create_directories(dir);
        q.refFile = (dir / "_ref_disk.png").string();
        q.defFile = (dir / "_def_disk.png").string();
        pel::write_image(q.refFile, q.ref);
        pel::write_image(q.defFile, q.def);
        return q;
    }();
    return p;
}

// Measure and correct as the stacking run does. Every iteration sets the field's grid up anew, as
// the first pair of a series does (the others reuse it).
void BM_MeasureCorrectPair(benchmark::State& state) {
    const Pair& p = pair();
    int patches = 0;
    for (auto _ : state) {
        std::vector<cv::Mat> out;
        const auto m = pel::measure_and_correct(p.ref, p.def, pel::kPatchSize, pel::kStepSize,
                                                pel::kIntensityThreshold, {p.def}, out);
        patches = static_cast<int>(m.samples.size());
    }
    state.counters["patches"] = patches;
}
BENCHMARK(BM_MeasureCorrectPair)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A later pair of a series: the grid of the series is kept.
void BM_MeasureCorrectPairInSeries(benchmark::State& state) {
    const Pair& p = pair();
    std::vector<cv::Mat> out;
    pel::SeriesGrid series;
    // The series' first pair, untimed: it sets up the grid the later pairs share.
    pel::measure_and_correct(p.ref, p.def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold, {p.def}, out,
                             series);
    for (auto _ : state)
        pel::measure_and_correct(p.ref, p.def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold, {p.def},
                                 out, series);
}
BENCHMARK(BM_MeasureCorrectPairInSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The same through the file interfaces and the full-size field maps.
void BM_MeasureCorrectPairFromFiles(benchmark::State& state) {
    const Pair& p = pair();
    for (auto _ : state) {
        const auto f = pel::find_distorsion(p.refFile, p.defFile, pel::kPatchSize, pel::kStepSize,
                                            pel::kIntensityThreshold);
        benchmark::DoNotOptimize(pel::correct_image_png(p.defFile, f.dx_map, f.dy_map));
    }
}
BENCHMARK(BM_MeasureCorrectPairFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The field's grid set up: its triangulation and the interpolant's geometry (once per series).
void BM_GridSetUp(benchmark::State& state) {
    const pel::PatchGrid g = pel::patch_grid({kSize, kSize}, pel::kPatchSize, pel::kStepSize);
    for (auto _ : state) benchmark::DoNotOptimize(pel::GridField(g));
}
BENCHMARK(BM_GridSetUp)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_MeasurePatches(benchmark::State& state) {
    const Pair& p = pair();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pel::measure_distortion(p.ref, p.def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold));
}
BENCHMARK(BM_MeasurePatches)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_InterpolateField(benchmark::State& state) {
    const Pair& p = pair();
    const auto m = pel::measure_distortion(p.ref, p.def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    pel::SeriesGrid series;
    pel::DisplacementField field;
    pel::interpolate_field(m, p.ref.size(), field, series);  // the grid is kept from here on
    for (auto _ : state) {
        pel::interpolate_field(m, p.ref.size(), field, series);
        benchmark::DoNotOptimize(field.dx_map.data);
    }
}
BENCHMARK(BM_InterpolateField)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_Correct(benchmark::State& state) {
    const Pair& p = pair();
    const auto f = pel::find_distorsion(p.ref, p.def, pel::kPatchSize, pel::kStepSize, pel::kIntensityThreshold);
    for (auto _ : state) benchmark::DoNotOptimize(pel::correct_image(p.def, f.dx_map, f.dy_map));
}
BENCHMARK(BM_Correct)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_ReadPng(benchmark::State& state) {
    const Pair& p = pair();
    for (auto _ : state) benchmark::DoNotOptimize(pel::read_plane_u16(p.refFile));
}
BENCHMARK(BM_ReadPng)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Five disk images with ORVA logs in a folder, stacked by pelorin-cli (all outputs written).
void BM_CliStackFive(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "pelorin-bench-stack-series";
    std::filesystem::create_directories(dir);
    std::string files;
    for (int i = 0; i < 5; ++i) {
        const std::string base = (dir / ("_bench_0" + std::to_string(i))).string();
        if (!pel::file_exist(base + "_disk.png")) {
            pel::write_image(base + "_disk.png", sunImage(i, false));
            pel::demo::write_orva_log(base + "_log.txt", "bench_0" + std::to_string(i) + ".ser", kSize / 2, kSize / 2,
                                      900, 50, 1950, 50, 1950, "2026-06-14T10:00:0" + std::to_string(i) + ".000");
        }
        files += " " + base + "_disk.png";
    }
    const std::string cmd = std::string(PELORIN_CLI) + " stack" + files + " > /dev/null";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("pelorin-cli stack failed");
}
BENCHMARK(BM_CliStackFive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
