// The SER tab in the real window (offscreen): stepping and playing 2000 x 300 frames, and
// opening a 1 GiB recording up to frame 0 shown. The recordings are written under /tmp and
// removed at the end.
//
//   build/bench/bench_ser_tab
//
// BM_SerTabStep: one frame change as the play timer makes it (frame read from the mapping,
// levelled into the picture, frame label and frame line moved) and the view painted.
// BM_SerTabPlay50: the play button on a 100-frame recording, run to its last frame; the
// counter `fps` is the rate reached from the click to the last frame shown (50 when playback
// keeps up).
// BM_SerTabOpen1GiB: the open button on 1024 frames of 1024 x 512 with the page cache dropped
// first, until frame 0 is shown.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <clocale>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/main_wnd_ui.h"
#include "common/temp_dir.h"
#include "ser/serfile.h"
#include "widgets/image_view.h"

namespace {

namespace fs = std::filesystem;

pel::testing::TempDir& dataDir() {
    static pel::testing::TempDir d;
    return d;
}

// A 16-bit mono recording whose frames hold a spectrum-like pattern that moves from frame to
// frame, written directly (header by the SER writer, frames as one stream).
std::string writeRecording(const std::string& name, int width, int height, int frames) {
    const std::string path = dataDir().file(name);
    if (fs::exists(path)) return path;
    {
        pel::ser::Serfile ser(path, true);
        ser.createNewHeader();
        ser.setImageWidth(static_cast<std::uint64_t>(width));
        ser.setImageHeight(static_cast<std::uint64_t>(height));
        ser.setPixelDepthPerPlane(16);
        ser.setFrameCount(static_cast<std::uint64_t>(frames));
    }
    std::ofstream out(path, std::ios::binary | std::ios::app);
    std::vector<std::uint16_t> frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int f = 0; f < frames; ++f) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame[static_cast<std::size_t>(y) * width + x] =
                    static_cast<std::uint16_t>(1000 + 40 * ((x + 3 * f) % 500) + 20 * std::abs(y - height / 2) + f);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size() * 2));
    }
    return path;
}

void dropFromCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// The window with the SER tab current and `path` opened through its open button.
struct Window {
    std::unique_ptr<main_wnd_UI> w;
    pel::app::ScriptedDialogs* dialogs = nullptr;
    pel::ImageView* view = nullptr;

    Window() {
        main_wnd_UI::Options o;
        o.dataDir = QString::fromStdString(dataDir().path().string());
        o.versionUrl = QString();
        auto d = std::make_unique<pel::app::ScriptedDialogs>();
        dialogs = d.get();
        o.dialogs = std::move(d);
        w = std::make_unique<main_wnd_UI>(std::move(o));
        w->resize(1280, 800);
        w->show();
        (void)QTest::qWaitForWindowExposed(w.get());
        auto* tabs = w->findChild<QTabWidget*>("tab_main");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "SER") tabs->setCurrentIndex(i);
        view = w->findChild<pel::ImageView*>("ser_view");
    }
    void open(const std::string& path) {
        dialogs->answerFiles({QString::fromStdString(path)});
        w->findChild<QPushButton*>("ser_open_btn")->click();
    }
};

Window& window() {
    static Window win;
    return win;
}

void BM_SerTabStep(benchmark::State& state) {
    Window& win = window();
    win.open(writeRecording("wide_2000x300.ser", 2000, 300, 100));
    auto* canvas = win.view->findChild<QGraphicsView*>();
    int f = 0;
    for (auto _ : state) {
        f = (f + 1) % win.view->frameCount();
        win.view->setCurrentIndex(f);
        canvas->viewport()->repaint();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SerTabStep)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SerTabPlay50(benchmark::State& state) {
    Window& win = window();
    win.open(writeRecording("wide_2000x300.ser", 2000, 300, 100));
    double frames = 0, seconds = 0;
    for (auto _ : state) {
        win.view->setCurrentIndex(0);
        QElapsedTimer t;
        double lastShown = 0;  // seconds from the click to the last frame shown
        const auto c = QObject::connect(win.view, &pel::ImageView::frameChanged, [&] { lastShown = t.nsecsElapsed() / 1e9; });
        t.start();
        win.w->findChild<QPushButton*>("ser_play_btn")->click();
        while (win.view->isPlaying()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QObject::disconnect(c);
        state.SetIterationTime(lastShown);
        frames += win.view->currentIndex();
        seconds += lastShown;
    }
    state.counters["fps"] = frames / seconds;
}
BENCHMARK(BM_SerTabPlay50)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SerTabOpen1GiB(benchmark::State& state) {
    Window& win = window();
    const std::string path = writeRecording("big_1GiB.ser", 1024, 512, 1024);
    for (auto _ : state) {
        dropFromCache(path);
        QElapsedTimer t;
        t.start();
        win.open(path);
        win.view->findChild<QGraphicsView*>()->viewport()->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_SerTabOpen1GiB)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dataDir().path().string()));
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle("fusion");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window().w.reset();
    return 0;
}
