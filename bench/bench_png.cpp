// Writing the stacking run's 16-bit PNG results: time and size for a few zlib levels, strategies
// and row filters. Two images as the run writes them, 2000 x 2000: the mean (image 0: a Sun
// slightly blurred by the seeing, with the read noise of one scan divided by the square root of
// the 10 averaged) and the eclipse version (image 1: the same with the disk black).
//
// Each row: level / strategy (0 default, 1 filtered, 2 Huffman only, 3 RLE) / filter mask
// (0x08 none, 0x10 sub, 0x20 up, 0x80 Paeth, 0xf8 libpng's choice per row) / image; counter
// `bytes`. The run writes one image at a time on a thread of its own: compare CPU times.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "core/png_file.h"
#include "demo/sun_model.h"

namespace {

const cv::Mat& stackImage(int which) {
    static const cv::Mat mean = [] {
        const pel::demo::SunModel sun(880, 11);
        cv::Mat img = sun.render({2000, 2000}, {1000.0, 1000.0});
        cv::GaussianBlur(img, img, cv::Size(), 0.8);
        cv::Mat noise(img.size(), CV_32F);
        cv::RNG(5).fill(noise, cv::RNG::NORMAL, 0.0, 0.004 / std::sqrt(10.0));
        img += noise;
        cv::Mat u16;
        img.convertTo(u16, CV_16U, 50000.0);
        return u16;
    }();
    static const cv::Mat eclipse = [] {
        cv::Mat img = mean.clone();
        cv::circle(img, {1000, 1000}, 890, cv::Scalar(0), cv::FILLED);
        return img;
    }();
    return which == 0 ? mean : eclipse;
}

void WritePng(benchmark::State& state) {
    const pel::PngCompression c{static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                                static_cast<int>(state.range(2))};
    const auto path = std::filesystem::temp_directory_path() / "pelorin-bench-png.png";
    const cv::Mat& img = stackImage(static_cast<int>(state.range(3)));
    for (auto _ : state) pel::write_png(path.string(), img, c);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove(path);
}

BENCHMARK(WritePng)
    ->ArgNames({"level", "strategy", "filter", "image"})
    ->Args({1, 3, 0x10, 0})  // what every result was written with so far
    ->Args({1, 3, 0x10, 1})
    ->Args({1, 3, 0x08, 0})
    ->Args({1, 3, 0x08, 1})
    ->Args({1, 3, 0x20, 0})
    ->Args({1, 3, 0x20, 1})
    ->Args({1, 3, 0x80, 0})
    ->Args({1, 3, 0x80, 1})
    ->Args({1, 2, 0x10, 0})
    ->Args({1, 2, 0x10, 1})
    ->Args({1, 0, 0x10, 0})
    ->Args({1, 0, 0x10, 1})
    ->Args({1, 1, 0x10, 0})
    ->Args({1, 1, 0x10, 1})
    ->Args({1, 1, 0x80, 0})
    ->Args({1, 1, 0x80, 1})
    ->Args({1, 0, 0xf8, 0})
    ->Args({1, 0, 0xf8, 1})
    ->Args({2, 0, 0x10, 0})
    ->Args({2, 0, 0x10, 1})
    ->Args({3, 1, 0x10, 0})
    ->Args({3, 1, 0x10, 1})
    ->Args({6, 0, 0x10, 0})
    ->Args({6, 0, 0x10, 1})
    ->Args({6, 0, 0xf8, 0})
    ->Args({6, 0, 0xf8, 1})
    ->Args({0, 0, 0x08, 0})
    ->Args({0, 0, 0x08, 1})
    ->Args({1, 2, 0x08, 0})
    ->Args({1, 2, 0x08, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);

}  // namespace

BENCHMARK_MAIN();
