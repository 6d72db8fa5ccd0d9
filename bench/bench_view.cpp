// Dragging the display levels of a 4096 x 4096 16-bit image: the lookup path alone, and a
// whole step (levels, lookup, repaint of the view) as the user sees it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <opencv2/core.hpp>

#include "widgets/image_view.h"
#include "widgets/view_math.h"

namespace {

cv::Mat sunLike(int n) {
    // A bright disk on a dark sky with noise: a realistic spread of 16-bit values.
    cv::Mat img(n, n, CV_16U);
    cv::RNG rng(7);
    const double c = n / 2.0, r = n * 0.42;
    for (int y = 0; y < n; ++y) {
        auto* row = img.ptr<std::uint16_t>(y);
        for (int x = 0; x < n; ++x) {
            const double d = std::hypot(x - c, y - c);
            const double v = d < r ? 30000.0 * std::sqrt(1 - d * d / (r * r)) + 8000 : 1200;
            row[x] = cv::saturate_cast<std::uint16_t>(v + rng.gaussian(300));
        }
    }
    return img;
}

const cv::Mat& image4096() {
    static const cv::Mat img = sunLike(4096);
    return img;
}

QApplication& app() {
    static int argc = 1;
    static char name[] = "bench_view";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among the other statics at exit is not safe.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

void BM_LevelLookup16(benchmark::State& state) {
    const cv::Mat& img = image4096();
    std::vector<std::uint8_t> out(static_cast<std::size_t>(img.total()));
    double lo = 1000;
    for (auto _ : state) {
        lo += 10;  // a new level at every step: the table is rebuilt each time
        pel::view::applyLevels(img, {lo, 40000}, out.data(), static_cast<std::size_t>(img.cols));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(img.total()));
}
BENCHMARK(BM_LevelLookup16)->Unit(benchmark::kMillisecond);

void BM_LevelStepWithRepaint(benchmark::State& state) {
    app();
    pel::ImageView view;
    view.resize(900, 700);
    view.show();
    view.setImage(image4096());
    QWidget* viewport = view.findChild<QGraphicsView*>()->viewport();
    double lo = 1000;
    for (auto _ : state) {
        lo += 10;
        view.setLevels(lo, 40000);
        viewport->repaint();
    }
}
BENCHMARK(BM_LevelStepWithRepaint)->Unit(benchmark::kMillisecond);

void BM_SetImage16(benchmark::State& state) {
    app();
    pel::ImageView view;
    view.resize(900, 700);
    view.show();
    for (auto _ : state) view.setImage(image4096());
}
BENCHMARK(BM_SetImage16)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
