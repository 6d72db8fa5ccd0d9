#include "stack/stack_run.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <type_traits>
#include <utility>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/png_file.h"
#include "core/print.h"
#include "core/output_batch.h"
#include "core/stop.h"
#include "core/wildcard.h"
#include "stack/dedistord.h"

namespace pel {

namespace {

// A run stopped: names the file concerned and the reason.
struct RunError {
    std::string file;
    std::string reason;
};

std::string upToFirstDot(const std::string& name) { return name.substr(0, name.find('.')); }

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Sum of a series: 32-bit unsigned, room for 65537 full-scale 16-bit images. The depth of the
// first image sets the scale of the mean: an 8-bit series is brought to the 16-bit range.
class Sum {
public:
    explicit Sum(const cv::Mat& first)
        : size_(first.size()), data_(first.total(), 0), eightBit_(first.depth() == CV_8U) {
        add(first);
    }
    void add(const cv::Mat& image) {
        std::uint32_t* d = data_.data();
        for (int y = 0; y < image.rows; ++y) {
            if (image.depth() == CV_8U) {
                const auto* p = image.ptr<std::uint8_t>(y);
                for (int x = 0; x < image.cols; ++x) *d++ += p[x];
            } else {
                const auto* p = image.ptr<std::uint16_t>(y);
                for (int x = 0; x < image.cols; ++x) *d++ += p[x];
            }
        }
    }
    // factor x the mean of n images, saturated to 16 bits. A 16-bit series is truncated: in
    // integers this is exactly the truncation of the floating-point mean (times 2 for the eclipse
    // image), since a quotient s / n that is not whole lies at least 1 / n from the next whole
    // number. An 8-bit series is scaled by 257 (255 -> 65535) and rounded, which keeps the
    // precision the averaging gained.
    cv::Mat mean16(int n, std::uint64_t factor = 1) const {
        cv::Mat m(size_, CV_16U);
        const std::uint32_t* d = data_.data();
        const std::uint64_t scale = eightBit_ ? 257 : 1;
        const std::uint64_t half = eightBit_ ? static_cast<std::uint64_t>(n) / 2 : 0;
        for (int y = 0; y < m.rows; ++y) {
            auto* o = m.ptr<std::uint16_t>(y);
            for (int x = 0; x < m.cols; ++x)
                o[x] = static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, (scale * factor * *d++ + half) / n));
        }
        return m;
    }

private:
    cv::Size size_;
    std::vector<std::uint32_t> data_;
    bool eightBit_;
};

// An image of the series must have the first one's size (any size when `expected` is empty).
cv::Mat requireSize(cv::Mat img, const std::string& path, cv::Size expected) {
    if (expected != cv::Size() && img.size() != expected)
        throw RunError{path, "size " + std::to_string(img.cols) + " x " + std::to_string(img.rows) +
                                 " differs from the first image's " + std::to_string(expected.width) + " x " +
                                 std::to_string(expected.height)};
    return img;
}

cv::Mat readInput(const std::string& path, cv::Size expected) {
    cv::Mat img;
    try {
        img = read_image(path);
    } catch (const IoError& e) {
        throw RunError{path, e.what()};
    }
    if (img.channels() != 1) throw RunError{path, std::to_string(img.channels()) + " planes, a grey image is needed"};
    if (img.depth() != CV_8U && img.depth() != CV_16U) throw RunError{path, "8- or 16-bit image needed"};
    return requireSize(std::move(img), path, expected);
}

// Work handed to the thread pool beside the run: reading ahead, writing behind. What a piece of
// work throws is kept with its future and thrown again where its result is taken.
template <class T>
struct Beside {
    T value{};
    std::exception_ptr error;
    T get() && {
        if (error) std::rethrow_exception(error);
        return std::move(value);
    }
};

template <class Fn>
auto beside(Fn fn) {
    using T = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<T>) {
        return QtConcurrent::run([fn = std::move(fn)]() mutable {
            Beside<bool> r;
            try {
                fn();
                r.value = true;
            } catch (...) {
                r.error = std::current_exception();
            }
            return r;
        });
    } else {
        return QtConcurrent::run([fn = std::move(fn)]() mutable {
            Beside<T> r;
            try {
                r.value = fn();
            } catch (...) {
                r.error = std::current_exception();
            }
            return r;
        });
    }
}

// Stage "reading": the inputs and their companions, read on the pool one image ahead of the
// measuring. Sizes are checked when an image is taken.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& files) : files_(files) {}
    void setFirst(const cv::Mat& first) { first_ = first; }
    void setCompanions(const std::vector<std::string>& companions) { companions_ = companions; }
    // Starts reading image k and its companion, unless under way.
    void prefetch(int k) {
        if (k < 0 || k >= static_cast<int>(files_.size())) return;
        if (k > 0 && !inputs_.count(k)) inputs_[k] = beside([path = files_[k]] { return readInput(path, {}); });
        if (!companions_.empty() && !companions_read_.count(k))
            companions_read_[k] = beside([path = companions_[k]] { return readInput(path, {}); });
    }
    struct Inputs {
        cv::Mat input, companion;
    };
    // Image k and its companion; the next image is read meanwhile.
    Inputs take(int k) {
        prefetch(k);
        prefetch(k + 1);
        Inputs in;
        if (k == 0) {
            in.input = first_;
        } else {
            in.input = requireSize(takeFrom(inputs_, k), files_[k], first_.size());
        }
        if (!companions_.empty()) in.companion = requireSize(takeFrom(companions_read_, k), companions_[k], first_.size());
        return in;
    }

private:
    using Pending = std::map<int, QFuture<Beside<cv::Mat>>>;
    static cv::Mat takeFrom(Pending& pending, int k) {
        Beside<cv::Mat> r = pending.at(k).result();
        pending.erase(k);
        return std::move(r).get();
    }
    const std::vector<std::string>& files_;
    std::vector<std::string> companions_;
    cv::Mat first_;
    Pending inputs_, companions_read_;
};

// Stage "measuring": each image's patches against the first's. An image that fails stops the
// run when its turn comes, after the outputs of the images before it.
class Measurer {
public:
    struct Measured {
        Reader::Inputs in;
        DistortionMeasurement m;
        std::exception_ptr error;
    };
    Measurer(Reader& reader, const cv::Mat& first, int threshold) : reader_(reader), first_(first), threshold_(threshold) {}

    Measured take(int k) {
        Measured job;
        try {
            job.in = reader_.take(k);
            job.m = measure_distortion(first_, job.in.input, kPatchSize, kStepSize, threshold_);
        } catch (...) {
            job.error = std::current_exception();
        }
        return job;
    }

private:
    Reader& reader_;
    const cv::Mat& first_;
    int threshold_;
};

// Stage "writing": files written on the pool behind the computing, each under a staged name
// beside its target (OutputBatch). The corrected images go one at a time (the next waits for
// the last, so that at most two are held); the results beside each other. wait() returns when
// all are written and rethrows the first failure; files still being written when the run ends
// otherwise are finished first. commit() puts every file of the run in place together: a run
// that fails or is stopped leaves the earlier results as they were and nothing of its own.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        for (auto& w : pending_) w.waitForFinished();
        if (corrected_.isValid()) corrected_.waitForFinished();
    }
    // The corrected images of one input ("st" + name), after the previous input's.
    void corrected(std::vector<std::pair<std::string, cv::Mat>> files) {
        if (corrected_.isValid()) corrected_.result().get();
        for (auto& file : files) file.first = batch_.stage(file.first);
        corrected_ = beside([files = std::move(files)] {
            for (const auto& [path, image] : files) write_png(path, image);
        });
    }
    // The FITS and PNG twins of a result. FITS keeps the picture's bottom row first, as ORVA's
    // FITS files do, so that every FITS reader shows the Sun the right way up.
    void pair(const std::string& base, const cv::Mat& image16) {
        const std::string png = batch_.stage(base + ".png"), fits = batch_.stage(base + ".fits");
        // The results are 16-bit already: written as they are, without a converted copy.
        CV_Assert(image16.type() == CV_16UC1);
        pending_.push_back(beside([png, image16] { write_png(png, image16); }));
        pending_.push_back(beside([fits, image16] {
            cv::Mat stored;
            cv::flip(image16, stored, 0);
            save_fits_image(fits, stored, {}, 16);
        }));
    }
    void wait() {
        if (corrected_.isValid()) pending_.push_back(std::exchange(corrected_, {}));
        for (auto& w : pending_) w.waitForFinished();
        for (auto& w : pending_) w.result().get();
        pending_.clear();
    }
    void commit() {
        wait();
        batch_.commit();
    }

private:
    OutputBatch batch_;  // removes what was not put in place, after the writers are done
    QFuture<Beside<bool>> corrected_;
    std::vector<QFuture<Beside<bool>>> pending_;
};

class Run {
public:
    Run(const std::vector<std::string>& files, const StackOptions& o, const Progress& p, std::stop_token stop)
        : files_(files), opt_(o), progress_(p), stop_(std::move(stop)) {}

    StackResult go() {
        try {
            body();
        } catch (const Stopped&) {
            throw;  // not a failure: the caller says so
        } catch (const RunError& e) {
            fail(e.file, e.reason);
        } catch (const std::exception& e) {
            fail(files_.front(), e.what());
        }
        return result_;
    }

private:
    void fail(const std::string& file, const std::string& reason) {
        result_.ok = false;
        print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur empilement :")), file, ":", reason);
        printFlush();
    }

    // Before each image: a stop asked for ends the run here.
    void step() { stop_point(stop_); }
    // `done` images of the series are through.
    void done(int count) { report(progress_, count, static_cast<int>(files_.size())); }

    void addResult(const std::string& path) {
        result_.files.push_back(path);
        result_.names.push_back(short_name(path));
    }

    std::string out(const std::string& name) const { return join_path(opt_.workingDir, name); }

    void body() {
        addResult(files_.front());
        done(0);
        if (opt_.plain)
            addPlain();
        else
            correctAndAdd();
        stop_point(stop_);  // stopped before any result is written, none is
        writeResults();
        writer_.commit();
    }

    // Plain mode: the images added as they are.
    void addPlain() {
        const cv::Mat first = readInput(files_.front(), {});
        sum_.emplace(first);
        done(1);
        for (int i = 1; i < static_cast<int>(files_.size()); ++i) {
            step();
            sum_->add(readInput(files_[i], first.size()));
            done(i + 1);
        }
    }

    // Normal mode: every image measured against the first, corrected with its field (its
    // companion too), written as "st" + its name and added.
    void correctAndAdd() {
        const int n = static_cast<int>(files_.size());
        // The second image is read beside the first, which everything waits for.
        Reader reader(files_);
        reader.prefetch(1);
        const cv::Mat first = readInput(files_.front(), {});
        reader.setFirst(first);
        const int threshold = stack_threshold(files_.front(), first.depth() == CV_8U ? 8 : 16);
        // The grid and its interpolant are set up once for the series.
        SeriesGrid series;
        sum_.emplace(first);
        print("start dedistord...");
        printFlush();
        companions_ = findCompanions();
        reader.setCompanions(companions_);
        if (threshold == 0) print("Halvik images");

        Measurer measurer(reader, first, threshold);
        std::vector<cv::Mat> buffers[2];  // corrected input and companion: one being written, one filled
        for (int i = 0; i < n; ++i) {
            step();
            const Measurer::Measured job = measurer.take(i);
            if (job.error) std::rethrow_exception(job.error);
            std::vector<cv::Mat>& fixed = buffers[i % 2];
            std::vector<cv::Mat> images{job.in.input};
            if (!companions_.empty()) images.push_back(job.in.companion);
            try {
                correct_measured(job.m, first.size(), images, fixed, series);
            } catch (const DistortionError& e) {
                throw RunError{files_[i], e.what()};
            }
            std::vector<std::pair<std::string, cv::Mat>> written{{out("st" + short_name(files_[i])), fixed[0]}};
            if (!companions_.empty()) written.emplace_back(out("st" + short_name(companions_[i])), fixed[1]);
            writer_.corrected(std::move(written));
            if (!companions_.empty()) {
                if (i == 0)
                    secondSum_.emplace(job.in.companion);
                else
                    secondSum_->add(fixed[1]);
            }
            if (i >= 1) sum_->add(fixed[0]);
            print(short_name(files_[i]) + " deformed");
            printFlush();
            done(i + 1);
        }
    }

    // The means, the eclipse image and the sharpened versions, FITS and PNG.
    void writeResults() {
        const int n = static_cast<int>(files_.size());
        const std::string root = stack_root_name(files_);
        const cv::Mat mean16 = sum_->mean16(n);
        writer_.pair(out(root + "_stack"), mean16);
        addResult(out(root + "_stack.png"));

        // The sharpened mean before the eclipse image: its file is the longest to write, and
        // starts sooner so.
        const cv::Mat sharp = sharpenImage(mean16, opt_.sharpLevel);
        writer_.pair(out(root + "_stack_sharp"), sharp);
        if (eclipse(n, root)) addResult(out(root + "_stack_protus.png"));
        addResult(out(root + "_stack_sharp.png"));
        result_.display = out(root + "_stack_sharp.fits");

        if (secondSum_) {
            addResult(companions_.front());
            const cv::Mat secondMean = secondSum_->mean16(n);
            writer_.pair(out(root + "_stack_second"), secondMean);
            addResult(out(root + "_stack_second.png"));
            writer_.pair(out(root + "_stack_second_sharp"), sharpenImage(secondMean, opt_.sharpLevel));
            addResult(out(root + "_stack_second_sharp.png"));
            result_.display = out(root + "_stack_second_sharp.fits");
        }
        writer_.wait();
    }

    // One companion per input, or none at all (with a line for each one missing).
    std::vector<std::string> findCompanions() {
        if (opt_.second == "None") return {};
        std::vector<std::string> found;
        bool all = true;
        for (const auto& input : files_) {
            const std::string pattern = companion_pattern(input, opt_.second);
            auto match = find_companion(opt_.workingDir, pattern);
            if (!match) {
                print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier ")) + pattern +
                      tr(QT_TRANSLATE_NOOP("main_wnd_UI", " non trouvé")));
                all = false;
                continue;
            }
            found.push_back(*match);
            print(*match);
        }
        if (!all) found.clear();
        return found;
    }

    // The eclipse image: twice the mean with the disk of ORVA's log blacked out, so that the faint
    // prominences stand out; saturated at 65535. False when ORVA's log is missing (not written).
    bool eclipse(int n, const std::string& root) {
        const std::string logName = log_name_for_image(files_.front(), opt_.workingDir);
        const LogGeometry geo = decode_log(logName);
        if (!geo.diskRead()) {
            print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Pas de fichier _log.txt pour image des protubérances")));
            return false;
        }
        long r = 0, cx = 0, cy = 0;
        try {
            r = LogGeometry::asInt(geo.sr);
            cx = LogGeometry::asInt(geo.cx);
            cy = LogGeometry::asInt(geo.cy);
        } catch (const IoError& e) {
            throw RunError{logName, e.what()};
        }
        // The disk drawn 1.1 % larger than ORVA's radius hides the bright limb as well.
        const long diameter = 2 * static_cast<long>(std::floor(static_cast<double>(r) * 1.011));
        cv::Mat black;
        try {
            black = sum_->mean16(n, 2);
            black_out_disk(black, static_cast<int>(std::clamp(diameter, -1L, 1L << 30)), static_cast<int>(cx),
                           static_cast<int>(cy));
        } catch (const EclipseError& e) {
            throw RunError{logName, e.what()};
        }
        writer_.pair(out(root + "_stack_protus"), black);
        return true;
    }

    const std::vector<std::string>& files_;
    const StackOptions& opt_;
    const Progress& progress_;
    std::stop_token stop_;
    StackResult result_;
    std::optional<Sum> sum_, secondSum_;
    std::vector<std::string> companions_;
    Writer writer_;  // last member: the files being written are finished before the rest goes
};

}  // namespace

std::string stack_root_name(const std::vector<std::string>& file_list) {
    if (file_list.empty()) return "";
    const std::string a = upToFirstDot(short_name(file_list.front()));
    const std::string b = upToFirstDot(short_name(file_list.back()));
    // ORVA's names begin with "_", which the joined name drops; any other letter stays.
    return a + "-" + (!b.empty() && b.front() == '_' ? b.substr(1) : b);
}

std::string companion_pattern(const std::string& input, const std::string& second) {
    const std::string key = input.find("_disk.") != std::string::npos ? "_disk." : "_clahe.";
    const std::string name = short_name(input);
    const std::string root = name.substr(0, name.find(key));
    return root + "*_" + lower(second) + ".png";
}

bool written_by_stacking(const std::string& name) {
    return name.find("_stack") != std::string::npos || name.rfind("st", 0) == 0;
}

std::optional<std::string> find_companion(const std::string& dir, const std::string& pattern) {
    namespace fs = std::filesystem;
    // ORVA's own name for the companion is the pattern without its wildcard.
    std::string exact = pattern;
    exact.erase(std::remove(exact.begin(), exact.end(), '*'), exact.end());
    std::vector<std::string> names;
    const Wildcard wanted = Wildcard::starsOnly(pattern);
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // An earlier run's outputs lie beside the inputs and match the pattern as well (the
        // eclipse image _a_disk-b_disk_stack_protus.png for _a*_protus.png): never a companion.
        if (written_by_stacking(name) || !wanted.matches(name)) continue;
        if (name == exact) return join_path(dir, name);
        names.push_back(name);
    }
    if (names.empty()) return std::nullopt;
    return join_path(dir, *std::min_element(names.begin(), names.end()));
}

int stack_threshold(const std::string& first_input, int depth) {
    if (first_input.find("halvik") != std::string::npos) return 0;
    return depth == 8 ? kIntensityThreshold / 256 : kIntensityThreshold;
}

StackResult run_stack(const std::vector<std::string>& file_list, const StackOptions& options,
                      const Progress& progress, std::stop_token stop) {
    if (file_list.empty()) return {};
    return Run(file_list, options, progress, std::move(stop)).go();
}

}  // namespace pel
