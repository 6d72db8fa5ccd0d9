// Speed of an animation: ten 1000 x 1000 16-bit disk images resampled to thirty frames, the frame
// files written, the MP4 and the GIF encoded (the whole creation), and its parts. The whole
// `pelorin-cli animate` process on the same series is timed by bench/anim_cli.sh.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "anim/anim_create.h"
#include "anim/anim_frames.h"
#include "anim/anim_timing.h"
#include "anim/gif_writer.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/png_file.h"
#include "core/print.h"
#include "demo/sun_model.h"

namespace {

constexpr int kSize = 1000;
constexpr int kImages = 10;

// Ten scans over the Sun's rotation, written once into a folder of their own.
const std::vector<std::string>& series() {
    static const std::vector<std::string> files = [] {
        const auto dir = std::filesystem::temp_directory_path() / "pelorin-bench-anim";
        std::filesystem::create_directories(dir);
        const pel::demo::SunModel sun(440, 9);
        std::vector<std::string> out;
        for (int i = 0; i < kImages; ++i) {
            pel::demo::SunLook look;
            look.rotation = i * 1.5;
            const cv::Mat img = sun.render({kSize, kSize}, {kSize / 2.0, kSize / 2.0}, look);
            out.push_back((dir / ("_anim" + std::to_string(i) + "_disk.png")).string());
            pel::write_image(out.back(), pel::demo::to_u16_scaled(img, 52000));
        }
        return out;
    }();
    return files;
}

void BM_AnimCreate(benchmark::State& state) {
    series();
    const auto work = std::filesystem::temp_directory_path() / "pelorin-bench-anim" / "work";
    std::filesystem::create_directories(work);
    const auto previous = pel::setPrintSink([](std::string_view) {});
    const auto timing = pel::anim_time_sample_validate(series(), {"30", "10", false});
    pel::AnimOptions opt;
    opt.workingDir = work.string();
    opt.baseName = "film";
    for (auto _ : state) {
        const auto res = pel::anim_create(timing, opt);
        if (res.status != pel::AnimResult::Status::Done) state.SkipWithError("creation failed");
    }
    pel::setPrintSink(previous);
    state.counters["frames"] = 30;
}
BENCHMARK(BM_AnimCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

void BM_AnimBlend30(benchmark::State& state) {
    const auto s = pel::read_anim_series(series());
    const auto plan = pel::frame_plan(pel::even_times(kImages), 30);
    for (auto _ : state)
        for (const auto& b : plan) benchmark::DoNotOptimize(pel::blend_frame_u16(s, b));
}
BENCHMARK(BM_AnimBlend30)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The straightforward way, for comparison: one thread, the series and all thirty frames held in
// double precision, each frame blended over the whole array, then converted and written.
// Frames only: no MP4, no GIF.
void BM_StraightforwardFrames(benchmark::State& state) {
    const auto work = std::filesystem::temp_directory_path() / "pelorin-bench-anim" / "plain";
    std::filesystem::create_directories(work);
    series();
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    for (auto _ : state) {
        std::vector<cv::Mat> imgs;
        for (const auto& f : series()) {
            cv::Mat d;
            pel::read_image(f).convertTo(d, CV_64F);
            imgs.push_back(d);
        }
        const auto plan = pel::frame_plan(pel::even_times(kImages), 30);
        std::vector<cv::Mat> frames;
        for (const auto& b : plan) {
            cv::Mat f;
            cv::addWeighted(imgs[b.i0], 1 - b.u, imgs[b.i1], b.u, 0, f);
            frames.push_back(f);
        }
        for (std::size_t k = 0; k < frames.size(); ++k) {
            cv::Mat u16;
            frames[k].convertTo(u16, CV_16U);
            pel::write_image((work / ("fr" + std::to_string(k) + ".png")).string(), u16);
        }
    }
    cv::setNumThreads(threads);
}
BENCHMARK(BM_StraightforwardFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->Iterations(5);

// The parts: reading the series, writing thirty 16-bit frame files, encoding thirty GIF frames.
void BM_AnimReadSeries(benchmark::State& state) {
    series();
    for (auto _ : state) benchmark::DoNotOptimize(pel::read_anim_series(series()));
}
BENCHMARK(BM_AnimReadSeries)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Thirty frame files with a few zlib settings: level / strategy (0 default, 2 Huffman only,
// 3 RLE) / row filter mask (0x08 none, 0x10 sub); counter `bytes` (one file).
void BM_AnimWriteFrames30(benchmark::State& state) {
    const auto work = std::filesystem::temp_directory_path() / "pelorin-bench-anim" / "work";
    std::filesystem::create_directories(work);
    const cv::Mat frame = pel::read_image(series()[0]);
    const pel::PngCompression c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                static_cast<int>(state.range(2))};
    for (auto _ : state)
        for (int k = 0; k < 30; ++k) pel::write_image((work / ("w" + std::to_string(k) + ".png")).string(), frame, c);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(work / "w0.png"));
}
BENCHMARK(BM_AnimWriteFrames30)
    ->ArgNames({"level", "strategy", "filter"})
    ->Args({1, 3, 0x10})  // the program's default for its results
    ->Args({1, 2, 0x08})
    ->Args({0, 0, 0x08})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_AnimGif30(benchmark::State& state) {
    const auto work = std::filesystem::temp_directory_path() / "pelorin-bench-anim" / "work";
    const cv::Mat frame = pel::video_frame(pel::read_image(series()[0]), {kSize, kSize});
    for (auto _ : state) {
        pel::GifWriter gif((work / "g.gif").string(), kSize, kSize, 100);
        for (int k = 0; k < 30; ++k) gif.add(frame);
        gif.finish();
    }
}
BENCHMARK(BM_AnimGif30)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
