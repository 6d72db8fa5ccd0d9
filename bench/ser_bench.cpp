// SER recordings: opening a 1 GiB scan and showing frame 0, stepping through 2000 x 300 frames,
// trimming 500 frames. The files are written under /tmp and removed at the end.
//
//   build/bench/bench_ser                    run the benchmarks
//   build/bench/bench_ser --make DIR         only write the recordings into DIR (for measuring
//                                            the memory of `pelorin-cli ser info` with time -v)
//
// Cold runs: before each timed pass the recording's pages are dropped from the page cache
// (posix_fadvise DONTNEED), so that opening really goes to the disk.

#include <benchmark/benchmark.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include "core/image_io.h"
#include "ser/ser_recording.h"
#include "ser/serfile.h"

namespace {

namespace fs = std::filesystem;
using namespace pel::ser;

fs::path gDir = "/tmp/pelorin_bench_ser";

std::string bigPath() { return (gDir / "big_1GiB.ser").string(); }
std::string widePath() { return (gDir / "wide_2000x300.ser").string(); }

// A recording of `count` frames of w x h 16-bit samples, each frame different.
void makeRecording(const std::string& path, int count, int w, int h) {
    if (fs::exists(path) && fs::file_size(path) == 178 + std::uint64_t(count) * w * h * 2) return;
    const SerHeader hdr{{"FileID", std::string("LUCAM-RECORDER")}, {"PixelDepthPerPlane", std::uint64_t{16}}};
    Serfile ser(path, true, hdr);
    ser.createNewHeader(hdr);
    cv::Mat frame(h, w, CV_16U);
    for (int f = 0; f < count; ++f) {
        for (int y = 0; y < h; ++y) {
            auto* row = frame.ptr<std::uint16_t>(y);
            for (int x = 0; x < w; ++x) row[x] = static_cast<std::uint16_t>(x * 13 + y * 7 + f * 101);
        }
        ser.addFrame(frame);
    }
}

void dropCache(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Open the 1 GiB recording and get frame 0 ready for the view (grey 16-bit, its levels).
void BM_OpenAndFrame0(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        dropCache(bigPath());
        state.ResumeTiming();
        SerRecording rec(bigPath());
        const cv::Mat f0 = rec.grey16(0);
        double lo = 0, hi = 0;
        cv::minMaxLoc(f0, &lo, &hi);
        benchmark::DoNotOptimize(hi);
    }
}
BENCHMARK(BM_OpenAndFrame0)->Unit(benchmark::kMillisecond)->Iterations(5);

// Step through every frame of 2000 x 300 as the player does: the frame from the mapping and its
// levels. Cold: the file comes from the disk.
void BM_StepFrames(benchmark::State& state) {
    SerRecording rec(widePath());
    std::int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropCache(widePath());
        state.ResumeTiming();
        for (std::int64_t f = 0; f < rec.frameCount(); ++f) {
            const cv::Mat shown = rec.frame(f);
            double lo = 0, hi = 0;
            cv::minMaxLoc(shown, &lo, &hi);
            benchmark::DoNotOptimize(hi);
        }
        frames += rec.frameCount();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StepFrames)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Trim 500 frames (512 MiB) of the 1 GiB recording.
void BM_Trim500(benchmark::State& state) {
    SerRecording rec(bigPath());
    const std::string out = (gDir / "trim.ser").string();
    for (auto _ : state) {
        trim_ser(rec, out, {101, 600});
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 500LL * 1024 * 512 * 2);
}
BENCHMARK(BM_Trim500)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reference: writing 512 MiB from memory into a new file, as fast as the disk takes it.
void BM_DiskWrite512MiB(benchmark::State& state) {
    const std::string out = (gDir / "plain.bin").string();
    std::vector<char> buf(64 << 20, 1);
    for (auto _ : state) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (int i = 0; i < 8; ++i)
            if (::write(fd, buf.data(), buf.size()) != static_cast<ssize_t>(buf.size())) state.SkipWithError("write");
        ::close(fd);
        state.PauseTiming();
        fs::remove(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * 512LL * 1024 * 1024);
}
BENCHMARK(BM_DiskWrite512MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--make") == 0) {
        gDir = argv[2];
        fs::create_directories(gDir);
        makeRecording(bigPath(), 1024, 1024, 512);
        makeRecording(widePath(), 300, 2000, 300);
        return 0;
    }
    fs::create_directories(gDir);
    makeRecording(bigPath(), 1024, 1024, 512);
    makeRecording(widePath(), 300, 2000, 300);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(gDir);
    return 0;
}
