#include "anim/anim_create.h"

#include "core/pixel_limit.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/imgproc.hpp>
#include <functional>
#include <locale>
#include <mutex>
#include <sstream>
#include <tuple>

#include "anim/anim_frames.h"
#include "anim/anim_image.h"
#include "anim/anim_register.h"
#include "anim/gif_writer.h"
#include "anim/mp4_writer.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/png_file.h"
#include "core/print.h"
#include "core/stop.h"

#include <QtConcurrent/QtConcurrentRun>

namespace pel {

namespace {

// The video frames travel from the frame makers to the encoder, which feeds the MP4 encoder
// process and the GIF while the next frames are made.
struct EncoderQueue {
    std::mutex m;
    std::condition_variable changed;
    std::vector<cv::Mat> frames;  // 8-bit video frames, filled in order
    std::vector<GifWriter::Encoded> gifFrames;  // the same frames compressed for the GIF
    std::vector<char> filled;     // frames[k] and gifFrames[k] are made (in any order)
    int encoded = 0;              // frames[0 .. encoded - 1] went to the videos
    // Buffers of frames encoded, for the next frames: no fresh memory (page faults) for each one.
    std::vector<cv::Mat> spareFrames;
    std::vector<GifWriter::Encoded> spareGif;

    // A buffer of each kind for the next frame, empty when none is spare.
    void reuse(cv::Mat& frame, GifWriter::Encoded& gifFrame) {
        std::lock_guard lock(m);
        if (!spareFrames.empty()) {
            frame = std::move(spareFrames.back());
            spareFrames.pop_back();
        }
        if (!spareGif.empty()) {
            gifFrame = std::move(spareGif.back());
            spareGif.pop_back();
        }
    }
    bool abort = false;
    bool done = false;            // the encoder has ended (see error)
    std::string error;
};

void encode(EncoderQueue& q, const std::string& mp4Path, const std::string& gifPath, cv::Size size, int fps,
            double crf) {
    try {
        Mp4Writer mp4(mp4Path, size, fps, crf);
        // Each GIF frame lasts one video frame: 1000 / fps milliseconds, truncated.
        GifWriter gif(gifPath, size.width, size.height, 1000 / fps);
        const int total = static_cast<int>(q.frames.size());
        for (int k = 0; k < total; ++k) {
            cv::Mat frame;
            GifWriter::Encoded gifFrame;
            {
                std::unique_lock lock(q.m);
                q.changed.wait(lock, [&] { return q.abort || q.filled[k]; });
                if (q.abort) break;
                frame = q.frames[k];
                gifFrame = std::move(q.gifFrames[k]);
            }
            mp4.add(frame);
            gif.add(gifFrame);
            std::lock_guard lock(q.m);
            q.frames[k].release();
            q.spareFrames.push_back(std::move(frame));
            q.spareGif.push_back(std::move(gifFrame));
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

bool fs_exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

std::string anim_base_name_fault(const std::string& name) {
    if (name.empty()) return tr("Nom de la vidéo : le champ est vide");
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return tr("Nom de la vidéo : un nom de fichier sans dossier est attendu :") + " " + name;
    return {};
}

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

namespace {

// What every image of the series must share with the first: its size and whether it is in colour.
// Only the first row of each is decoded. Throws IoError naming the first that differs.
bool checkSeries(const std::vector<std::string>& files) {
    cv::Size first;
    bool colour = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        cv::Size size;
        const cv::Mat row = anim_read_region(files[i], [&](int rows, int cols) {
            size = {cols, rows};
            return cv::Rect(0, 0, cols, 1);
        });
        const bool c = row.channels() >= 3;
        if (i == 0) {
            first = size;
            colour = c;
            continue;
        }
        if (size != first)
            throw IoError(files[i] + " : " + std::to_string(size.width) + " x " + std::to_string(size.height) + ", " +
                          std::to_string(first.width) + " x " + std::to_string(first.height) + " " +
                          tr("attendu (taille de") + " " + files[0] + ")");
        if (c != colour)
            throw IoError(files[i] + " : " +
                          (c ? tr("image en couleur dans une série en gris") : tr("image en gris dans une série en couleur")));
    }
    return colour;
}

// The images the frames being made need, read on the thread pool a few frames ahead of them and
// dropped once every frame that uses them is made: the series is never held whole. Safe to use
// from every frame maker at once.
class SeriesWindow {
public:
    SeriesWindow(const std::vector<std::string>& files, const std::vector<cv::Point2d>& shifts,
                 const std::vector<FrameBlend>& plan, int ahead)
        : files_(files), shifts_(shifts), plan_(plan), ahead_(ahead) {}
    ~SeriesWindow() {
        for (auto& [i, read] : reads_) read.waitForFinished();
    }
    SeriesWindow(const SeriesWindow&) = delete;
    SeriesWindow& operator=(const SeriesWindow&) = delete;

    // The two images of frame k, once read; every frame before `firstUnmade` (<= k) is made.
    // Throws IoError naming an image that cannot be read.
    std::pair<cv::Mat, cv::Mat> images(int k, int firstUnmade) {
        QFuture<Read> first, second;
        {
            std::lock_guard lock(m_);
            const int keep = plan_[firstUnmade].i0;
            for (auto it = reads_.begin(); it != reads_.end() && it->first < keep;) it = reads_.erase(it);
            const int last = std::min(static_cast<int>(plan_.size()) - 1, k + ahead_);
            for (int j = k; j <= last; ++j)
                for (int i : {plan_[j].i0, plan_[j].i1})
                    if (!reads_.count(i))
                        reads_[i] = QtConcurrent::run([path = files_[i], shift = shiftOf(i)] { return readOne(path, shift); });
            first = reads_.at(plan_[k].i0);
            second = reads_.at(plan_[k].i1);
        }
        return {take(first.result()), take(second.result())};
    }

private:
    struct Read {
        cv::Mat image;
        std::string error;  // the file and why it cannot be read
    };
    cv::Point2d shiftOf(int i) const {
        return static_cast<std::size_t>(i) < shifts_.size() ? shifts_[i] : cv::Point2d(0, 0);
    }
    // An image as the frames take it: 16-bit, moved by its shift when the series is registered.
    static Read readOne(const std::string& path, cv::Point2d shift) {
        Read r;
        try {
            r.image = anim_plane16(anim_read(path));
            if (shift != cv::Point2d(0, 0))
                cv::warpAffine(cv::Mat(r.image), r.image, cv::Matx23d(1, 0, shift.x, 0, 1, shift.y), r.image.size(),
                               cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        } catch (const std::exception& e) {
            r.error = path + ": " + e.what();
        }
        return r;
    }
    static cv::Mat take(const Read& r) {
        if (!r.error.empty()) throw IoError(r.error);
        return r.image;
    }
    const std::vector<std::string>& files_;
    const std::vector<cv::Point2d>& shifts_;
    const std::vector<FrameBlend>& plan_;
    const int ahead_;
    std::mutex m_;
    std::map<int, QFuture<Read>> reads_;
};

// The brightness factors over `roi`, from the region of each image alone (as luma).
std::vector<double> roiFactors(const std::vector<std::string>& files, const std::vector<FrameBlend>& plan,
                               const cv::Rect& roi, cv::Size size) {
    const cv::Rect area = roi & cv::Rect(0, 0, size.width, size.height);
    if (area.empty()) return std::vector<double>(plan.size(), 1.0);
    std::vector<cv::Mat> regions(files.size());
    cv::parallel_for_(cv::Range(0, static_cast<int>(files.size())), [&](const cv::Range& r) {
        for (int i = r.start; i < r.end; ++i)
            regions[i] = anim_grey16(anim_read_region(files[i], [&](int, int) { return area; })).clone();
    });
    return equalise_factors(regions, plan, cv::Rect(0, 0, area.width, area.height));
}

// Writes `text` in the lower left corner of a 16-bit frame, white on a dark band so that it
// reads on the disk as on the sky; its size follows the frame's.
void stampFrame(cv::Mat& frame, const std::string& text) {
    const double scale = std::max(0.3, frame.rows / 900.0);
    const int thick = std::max(1, static_cast<int>(std::lround(scale * 1.5)));
    int base = 0;
    const cv::Size size = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, thick, &base);
    const int pad = std::max(2, size.height / 3);
    const cv::Rect band(0, std::max(0, frame.rows - size.height - base - 2 * pad), std::min(frame.cols, size.width + 2 * pad),
                        std::min(frame.rows, size.height + base + 2 * pad));
    frame(band) = cv::Scalar::all(0);
    cv::putText(frame, text, {pad, frame.rows - base - pad}, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(65535),
                thick, cv::LINE_AA);
}

// The shifts beside the videos: one line an image, in time order.
std::string writeShifts(const std::string& path, const std::vector<std::string>& files,
                        const std::vector<cv::Point2d>& shifts) {
    std::string csv = "file,dx,dy\n";
    for (std::size_t i = 0; i < shifts.size() && i < files.size(); ++i)
        csv += short_name(files[i]) + "," + toText(shifts[i].x) + "," + toText(shifts[i].y) + "\n";
    write_replacing(path, [&](const std::string& temp) {
        std::ofstream out(temp, std::ios::binary);
        out << csv;
        return static_cast<bool>(out.flush());
    });
    print(path);
    return path;
}

std::string framePath(const std::string& dir, int k) { return join_path(dir, "fr" + std::to_string(k) + ".png"); }

}  // namespace

AnimResult anim_create(const AnimTiming& timing, const AnimOptions& options, const Progress& progress, std::stop_token stop) {
    AnimResult res;
    if (timing.n == 0) return res;  // an empty series: nothing to do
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
    const cv::Size firstSize = video_size(timing.width, timing.height, options.scale);
    if (firstSize.width < 1 || firstSize.height < 1)
        return fail(tr("facteur d'échelle : la vidéo aurait moins d'un pixel de côté"));
    // A scale factor of 100 (or inf) would ask for gigabytes: the video's size is bounded as an
    // image's is, before anything is allocated.
    try {
        check_output_pixel_limit(options.baseName + ".mp4", static_cast<double>(timing.width) * options.scale,
                                 static_cast<double>(timing.height) * options.scale);
    } catch (const IoError& e) {
        return fail(e.what());
    }
    if (const std::string why = Mp4Writer::unavailable(); !why.empty())
        return fail(tr("Pas d'encodeur H.264 : la vidéo ne peut pas être écrite") + " (" + why + ")");
    try {
        checkSeries(timing.files);
    } catch (const IoError& e) {
        return fail(tr("Image illisible ou de taille différente de la première :") + " " + e.what());
    }

    // The encoder starts while the first images are read: the encoder program loads meanwhile.
    const std::vector<FrameBlend> plan = frame_plan(timing.d_sec, timing.nbTotal);
    const int total = static_cast<int>(plan.size());
    const cv::Size vsize = firstSize;  // every image has the first one's size (checked above)
    const std::string mp4Path = join_path(options.workingDir, options.baseName + ".mp4");
    const std::string gifPath = join_path(options.workingDir, options.baseName + ".gif");
    EncoderQueue q;
    q.frames.resize(plan.size());
    q.gifFrames.resize(plan.size());
    q.filled.assign(plan.size(), 0);
    const int gifDelay = 1000 / timing.frps;
    QFuture<void> encoder = QtConcurrent::run([&q, mp4Path, gifPath, vsize, fps = timing.frps, crf = options.crf] {
        encode(q, mp4Path, gifPath, vsize, fps, crf);
    });
    auto endEncoder = [&](bool abort) {
        {
            std::lock_guard lock(q.m);
            if (abort) q.abort = true;
            q.changed.notify_all();
        }
        encoder.waitForFinished();
    };
    // Whatever ends this function, the encoder is stopped and joined (its files dropped).
    struct Joiner {
        std::function<void()> end;
        ~Joiner() { end(); }
    } joiner{[&] { endEncoder(true); }};

    // A stop leaves the frames written so far (the videos are not written): say which.
    const auto stopPoint = [&] {
        if (!stop.stop_requested()) return;
        endEncoder(true);
        if (!res.frames.empty())
            print(tr("Trames laissées :"), short_name(res.frames.front()), "..", short_name(res.frames.back()),
                  "(" + std::to_string(res.frames.size()) + ")", options.workingDir);
        throw Stopped();
    };
    stopPoint();

    print(timing.n, "fichiers");
    print("Datations : ", times_text(timing.d_sec));
    print(total, "trames");
    report(progress, 0, 2 * total);

    std::vector<double> factors(plan.size(), 1.0);
    if (options.roi) {
        print(tr("ROI : uniformisation des intensités"));
        try {
            factors = roiFactors(timing.files, plan, *options.roi, {timing.width, timing.height});
        } catch (const IoError& e) {
            return fail(tr("Image illisible ou de taille différente de la première :") + " " + e.what());
        }
        stopPoint();
    }

    if (options.registration) {
        try {
            res.shifts = register_series(timing.files, timing.datingFiles).shifts;
        } catch (const IoError& e) {
            return fail(tr("Image illisible ou de taille différente de la première :") + " " + e.what());
        }
        stopPoint();
    }

    const bool stamping = options.stamp && timing.dated;
    if (options.stamp && !timing.dated) print(tr("Date sur les trames : la série n'est pas datée par ses journaux"));

    // The frames of an earlier run in this folder go: a folder never mixes two films.
    for (int k = 0; fs_exists(framePath(options.workingDir, k)); ++k) std::remove(framePath(options.workingDir, k).c_str());

    // The frames, made in order by one maker a core, each from the two images around it; the
    // encoder takes them in order as they come, and the makers wait when it lags (the frames
    // waiting stay few).
    const int makers = std::max(1, cv::getNumThreads());
    const int lag = 4 * makers;
    SeriesWindow series(timing.files, res.shifts, plan, makers);
    std::vector<std::string> errors(plan.size());
    int next = 0, made = 0, firstUnmade = 0;  // under q.m
    bool quit = false;  // under q.m: a frame failed or the encoder ended
    const auto makeFrames = [&] {
        cv::Mat f16;  // this maker's, kept from frame to frame
        for (;;) {
            int k, lowest;
            bool video;
            {
                std::unique_lock lock(q.m);
                while (!quit && !q.done && q.encoded < next - lag && !stop.stop_requested())
                    q.changed.wait_for(lock, std::chrono::milliseconds(100));
                if (quit || next >= total || stop.stop_requested()) return;
                k = next++;
                lowest = firstUnmade;
                // An encoder that failed (a video that cannot be written) leaves the frame files
                // to be made all the same; its line ends the creation after them.
                video = !q.done;
            }
            cv::Mat frame;
            GifWriter::Encoded gifFrame;
            std::string error;
            try {
                cv::Mat a0, a1;
                try {
                    std::tie(a0, a1) = series.images(k, lowest);
                } catch (const IoError& e) {
                    throw IoError(tr("Image illisible ou de taille différente de la première :") + " " + e.what());
                }
                blend_frame_u16(a0, a1, plan[k].u, factors[k], f16);
                if (stamping) {
                    const FrameBlend& b = plan[k];
                    const double at = double(timing.d_sec[b.i0]) + b.u * double(timing.d_sec[b.i1] - timing.d_sec[b.i0]);
                    stampFrame(f16, utc_stamp(timing.start, at));
                }
                write_replacing(framePath(options.workingDir, k), [&](const std::string& temp) {
                    write_png(temp, f16);
                    return true;
                });
                if (video) {
                    q.reuse(frame, gifFrame);
                    video_frame(f16, vsize, frame);
                    GifWriter::encode(frame, gifDelay, gifFrame);
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
            std::lock_guard lock(q.m);
            if (error.empty()) {
                q.frames[k] = std::move(frame);
                q.gifFrames[k] = std::move(gifFrame);
                q.filled[k] = 1;
                while (firstUnmade < total && q.filled[firstUnmade]) ++firstUnmade;
                report(progress, ++made, 2 * total);
            } else {
                errors[k] = error;
                quit = true;
            }
            q.changed.notify_all();
        }
    };
    cv::parallel_for_(cv::Range(0, makers), [&](const cv::Range& r) {
        for (int m = r.start; m < r.end; ++m) makeFrames();
    }, makers);
    for (int k = 0; k < total; ++k)
        if (q.filled[k]) res.frames.push_back(framePath(options.workingDir, k));
    for (const std::string& error : errors)
        if (!error.empty()) return fail(error);
    {
        std::unique_lock lock(q.m);
        if (q.done && !q.error.empty()) {
            const std::string error = q.error;
            lock.unlock();
            return fail(error);
        }
    }
    stopPoint();

    print("create video");
    for (;;) {
        std::unique_lock lock(q.m);
        q.changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return q.done; });
        const bool done = q.done;
        const int encoded = q.encoded;
        lock.unlock();
        report(progress, total + encoded, 2 * total);
        if (done) break;
        stopPoint();
    }
    endEncoder(false);
    if (!q.error.empty()) return fail(q.error);
    print("Animation : ", mp4Path);
    if (options.registration) {
        try {
            res.shiftsCsv = writeShifts(join_path(options.workingDir, options.baseName + "_shifts.csv"), timing.files, res.shifts);
        } catch (const IoError& e) {
            return fail(e.what());
        }
    }
    res.status = AnimResult::Status::Done;
    res.mp4 = mp4Path;
    res.gif = gifPath;
    return res;
}

}  // namespace pel
