#include "anim/anim_create.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <locale>
#include <mutex>
#include <sstream>
#include <thread>

#include "anim/anim_frames.h"
#include "anim/gif_writer.h"
#include "anim/mp4_writer.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/png_file.h"
#include "core/print.h"

namespace pel {

namespace {

// The video frames travel from the frame makers to the encoder, which feeds the MP4 encoder
// process and the GIF while the next frames are made.
struct EncoderQueue {
    std::mutex m;
    std::condition_variable changed;
    std::vector<cv::Mat> frames;  // 8-bit video frames, filled in order
    std::vector<GifWriter::Encoded> gifFrames;  // the same frames compressed for the GIF
    int ready = 0;                // frames[0 .. ready - 1] are filled
    int encoded = 0;
    bool abort = false;
    bool done = false;            // the encoder has ended (see error)
    std::string error;
};

void encode(EncoderQueue& q, const std::string& mp4Path, const std::string& gifPath, cv::Size size, int fps) {
    try {
        Mp4Writer mp4(mp4Path, size, fps);
        // Each GIF frame lasts one video frame: 1000 / fps milliseconds, truncated.
        GifWriter gif(gifPath, size.width, size.height, 1000 / fps);
        const int total = static_cast<int>(q.frames.size());
        for (int k = 0; k < total; ++k) {
            cv::Mat frame;
            GifWriter::Encoded gifFrame;
            {
                std::unique_lock lock(q.m);
                q.changed.wait(lock, [&] { return q.abort || q.ready > k; });
                if (q.abort) break;
                frame = q.frames[k];
                gifFrame = std::move(q.gifFrames[k]);
            }
            mp4.add(frame);
            gif.add(gifFrame);
            std::lock_guard lock(q.m);
            q.frames[k].release();
            q.encoded = k + 1;
            q.changed.notify_all();
        }
        bool abort;
        {
            std::lock_guard lock(q.m);
            abort = q.abort;
        }
        if (!abort) {
            gif.finish();
            mp4.finish();
        }
        // Otherwise the writers' destructors drop what they wrote.
    } catch (const std::exception& e) {
        std::lock_guard lock(q.m);
        q.error = e.what();
    }
    std::lock_guard lock(q.m);
    q.done = true;
    q.changed.notify_all();
}

// The frame files are written as stored PNG (no compression): the noise of 16-bit solar images
// leaves deflate little to gain (a 1000 x 1000 frame goes from 2.0 to 1.1 MB at best) for three
// times the cost of the whole file (bench_anim, BM_AnimWriteFrames30).
const PngCompression kFramePng{0, 0, 0x08};

struct FinishOnExit {
    const AnimProgress& p;
    ~FinishOnExit() {
        if (p.finish) p.finish();
    }
};

}  // namespace

double anim_parse_scale(std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0;
    char extra;
    if (!(in >> v) || (in >> extra) || !std::isfinite(v)) {
        print(tr("facteur d'échelle : doit être une valeur numérique"));
        text = "1";
        return 1.0;
    }
    return v;
}

AnimResult anim_create(const AnimTiming& timing, const AnimOptions& options, const AnimProgress& progress) {
    AnimResult res;
    if (timing.n == 0) return res;  // an empty series: nothing to do
    const auto stopped = [&] { return options.stopRequested && options.stopRequested(); };
    auto fail = [&](const std::string& why) {
        res.status = AnimResult::Status::Failed;
        res.error = why;
        print(why);
        return res;
    };
    if (!timing.ready()) {
        res.error = timing.fault;  // printed by the validation
        return res;
    }
    FinishOnExit finishOnExit{progress};
    const cv::Size firstSize = video_size(timing.width, timing.height, options.scale);
    if (firstSize.width < 1 || firstSize.height < 1)
        return fail(tr("facteur d'échelle : la vidéo aurait moins d'un pixel de côté"));
    if (const std::string why = Mp4Writer::unavailable(); !why.empty())
        return fail(tr("Pas d'encodeur H.264 : la vidéo ne peut pas être écrite") + " (" + why + ")");

    // The encoder starts while the series is read: the encoder program loads meanwhile.
    const std::vector<FrameBlend> plan = frame_plan(timing.d_sec, timing.nbTotal, timing.echt);
    const int total = static_cast<int>(plan.size());
    const cv::Size vsize = firstSize;  // every image has the first one's size, or the read fails
    const std::string mp4Path = join_path(options.workingDir, options.baseName + ".mp4");
    const std::string gifPath = join_path(options.workingDir, options.baseName + ".gif");
    EncoderQueue q;
    q.frames.resize(plan.size());
    q.gifFrames.resize(plan.size());
    const int gifDelay = 1000 / timing.frps;
    std::thread encoder(encode, std::ref(q), mp4Path, gifPath, vsize, timing.frps);
    auto endEncoder = [&](bool abort) {
        {
            std::lock_guard lock(q.m);
            if (abort) q.abort = true;
            q.changed.notify_all();
        }
        if (encoder.joinable()) encoder.join();
    };
    // Whatever ends this function, the encoder is stopped and joined (its files dropped).
    struct Joiner {
        std::function<void()> end;
        ~Joiner() { end(); }
    } joiner{[&] { endEncoder(true); }};


    std::vector<cv::Mat> series;
    try {
        series = read_anim_series(timing.files, options.stopRequested);
    } catch (const IoError& e) {
        return fail(tr("Image illisible ou de taille différente de la première :") + " " + e.what());
    }
    if (series.empty()) {
        res.status = AnimResult::Status::Stopped;
        return res;
    }
    print(timing.n, "fichiers");
    print("Datations : ", times_text(timing.d_sec));
    print(total, "trames");
    if (progress.start) progress.start(2 * total);

    std::vector<double> factors(plan.size(), 1.0);
    if (options.roi) {
        print(tr("ROI : uniformisation des intensités"));
        factors = equalise_factors(series, plan, *options.roi);
    }

    // The frames, a few at a time on both cores; the encoder takes them as they come.
    const int batch = 2 * std::max(1, cv::getNumThreads());
    std::vector<std::string> errors(plan.size());
    for (int start = 0; start < total; start += batch) {
        const int end = std::min(total, start + batch);
        cv::parallel_for_(cv::Range(start, end), [&](const cv::Range& r) {
            for (int k = r.start; k < r.end; ++k) {
                try {
                    const cv::Mat f16 = blend_frame_u16(series, plan[k], factors[k]);
                    write_image(join_path(options.workingDir, "fr" + std::to_string(k) + ".png"), f16, kFramePng);
                    // Slot k is the encoder's only once ready > k.
                    q.frames[k] = video_frame(f16, vsize);
                    q.gifFrames[k] = GifWriter::encode(q.frames[k], gifDelay);
                } catch (const std::exception& e) {
                    errors[k] = e.what();
                }
            }
        });
        for (int k = start; k < end; ++k) {
            if (!errors[k].empty()) {
                endEncoder(true);
                return fail(errors[k]);
            }
            res.frames.push_back(join_path(options.workingDir, "fr" + std::to_string(k) + ".png"));
        }
        std::string encoderError;
        {
            std::lock_guard lock(q.m);
            q.ready = end;
            q.changed.notify_all();
            encoderError = q.error;
        }
        if (progress.step) progress.step(end);
        if (!encoderError.empty()) {
            endEncoder(true);
            return fail(encoderError);
        }
        if (stopped()) {
            endEncoder(true);
            res.status = AnimResult::Status::Stopped;
            return res;
        }
    }
    series.clear();

    print("create video");
    for (;;) {
        std::unique_lock lock(q.m);
        q.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return q.done; });
        const bool done = q.done;
        const int encoded = q.encoded;
        lock.unlock();
        if (progress.step) progress.step(total + encoded);
        if (done) break;
        if (stopped()) {
            endEncoder(true);
            res.status = AnimResult::Status::Stopped;
            return res;
        }
    }
    endEncoder(false);
    if (!q.error.empty()) return fail(q.error);
    print("Animation : ", mp4Path);
    res.status = AnimResult::Status::Done;
    res.mp4 = mp4Path;
    res.gif = gifPath;
    return res;
}

}  // namespace pel
