// Quality indices of a night's worth of scans: 200 full-disk 16-bit PNG of 2000 x 2000 pixels,
// written once into a temporary folder and removed at the end.
//
//   PlainLoop     the plain way, one image after the other: read it whole, cut the centre window,
//                 median 5, Laplacian, standard deviation (OpenCV's own threading left on).
//   OneThread     compute_quality_indices on one worker (the PNG read stops below the window).
//   BothCores     compute_quality_indices as the selection tab and pelorin-cli run it.

#include <benchmark/benchmark.h>

#include <cmath>

#include <filesystem>
#include <opencv2/imgproc.hpp>
#include <random>

#include "core/image_io.h"
#include "demo/sun_model.h"
#include "select/quality.h"

namespace {

constexpr int kImages = 200;
constexpr int kSide = 2000;

std::filesystem::path gFolder;
std::vector<std::string> gPaths;

void writeSeries() {
    std::random_device rd;
    gFolder = std::filesystem::temp_directory_path() / ("pelorin-bench-select-" + std::to_string(rd()));
    std::filesystem::create_directories(gFolder);
    // One Sun, each scan with its own blur (seeing) and read noise, as ORVA writes them.
    const pel::demo::SunModel sun(880, 11);
    const cv::Mat base = sun.render({kSide, kSide}, {kSide / 2.0, kSide / 2.0});
    gPaths.resize(kImages);
    cv::parallel_for_(cv::Range(0, kImages), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i) {
            cv::Mat img;
            cv::GaussianBlur(base, img, cv::Size(), 0.5 + 0.01 * i);
            cv::Mat noise(img.size(), CV_32F);
            cv::RNG(1000 + i).fill(noise, cv::RNG::NORMAL, 0.0, 0.004);
            img += noise;
            cv::Mat u16;
            img.convertTo(u16, CV_16U, 50000.0);
            gPaths[i] = (gFolder / ("_sun_" + std::to_string(100000 + i) + "_disk.png")).string();
            pel::write_image(gPaths[i], u16);
        }
    });
}

double plainIndex(const std::string& path) {
    const cv::Mat img = pel::read_image(path);
    const int cx = img.cols / 2, cy = img.rows / 2;
    const cv::Mat window = img(cv::Range(std::max(0, cy - 200), std::min(img.rows, cy + 200)),
                               cv::Range(std::max(0, cx - 200), std::min(img.cols, cx + 200)));
    cv::Mat median, laplacian;
    cv::medianBlur(window, median, 5);
    cv::Laplacian(median, laplacian, CV_64F);
    cv::Scalar mean, sd;
    cv::meanStdDev(laplacian, mean, sd);
    const double brightness = cv::mean(median)[0];
    return brightness > 0 ? 1000 * sd[0] / brightness : 0.0;
}

void PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        double sum = 0;
        for (const auto& p : gPaths) sum += plainIndex(p);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["images/s"] = benchmark::Counter(static_cast<double>(kImages) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

void QualityIndices(benchmark::State& state) {
    const int threads = static_cast<int>(state.range(0));
    std::vector<double> indices;
    for (auto _ : state) {
        indices = pel::compute_quality_indices(gPaths, {}, {}, threads);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["images/s"] = benchmark::Counter(static_cast<double>(kImages) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
    // Same figures as the plain loop, or the comparison means nothing.
    for (int i = 0; i < kImages; i += 37)
        if (std::fabs(indices[i] - plainIndex(gPaths[i])) > 1e-9 * (1 + indices[i]))
            state.SkipWithError("index differs from the plain loop");
}

// Wall time is what the user waits; process CPU time (all threads) shows the work done.
void setUp(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime()->MeasureProcessCPUTime();
}

BENCHMARK(PlainLoop)->Apply(setUp);
BENCHMARK(QualityIndices)->Name("OneThread")->Arg(1)->Apply(setUp);
BENCHMARK(QualityIndices)->Name("BothCores")->Arg(2)->Apply(setUp);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    writeSeries();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(gFolder, ec);
    return 0;
}
