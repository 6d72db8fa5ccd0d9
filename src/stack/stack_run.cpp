#include "stack/stack_run.h"

#include <QtGlobal>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <map>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/memory.h"
#include "core/orva.h"
#include "core/print.h"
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

// Sum of a series: 32-bit unsigned, room for 65537 full-scale 16-bit images.
class Sum {
public:
    explicit Sum(const cv::Mat& first) : size_(first.size()), data_(first.total(), 0) { add(first); }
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
    // factor x the mean of n images, truncated and saturated to 16 bits. In integers this is
    // exactly the truncation of the floating-point mean (times 2 for the eclipse image): a
    // quotient s / n that is not whole lies at least 1 / n from the next whole number, far beyond
    // the rounding of a double.
    cv::Mat mean16(int n, std::uint64_t factor = 1) const {
        cv::Mat m(size_, CV_16U);
        const std::uint32_t* d = data_.data();
        for (int y = 0; y < m.rows; ++y) {
            auto* o = m.ptr<std::uint16_t>(y);
            for (int x = 0; x < m.cols; ++x)
                o[x] = static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, factor * *d++ / n));
        }
        return m;
    }

private:
    cv::Size size_;
    std::vector<std::uint32_t> data_;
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

// Files being written beside the computing. wait() returns when all are written and rethrows
// the first failure; files still being written when an error ends the run are finished first.
class Writes {
public:
    Writes() = default;
    Writes(const Writes&) = delete;
    Writes& operator=(const Writes&) = delete;
    ~Writes() {
        for (auto& w : pending_)
            if (w.valid()) w.wait();
    }
    void add(std::function<void()> job) { pending_.push_back(std::async(std::launch::async, std::move(job))); }
    void adopt(std::future<void> write) { pending_.push_back(std::move(write)); }
    // The FITS and PNG twins of a result.
    void pair(const std::string& base, const cv::Mat& image16) {
        add([base, image16] { save_png_image(base + ".png", image16); });
        add([base, image16] { save_fits_image(base + ".fits", image16, {}, 16); });
    }
    void wait() {
        for (auto& w : pending_)
            if (w.valid()) w.get();
        pending_.clear();
    }

private:
    std::vector<std::future<void>> pending_;
};

class Run {
public:
    Run(const std::vector<std::string>& files, const StackOptions& o, const StackProgress& p)
        : files_(files), opt_(o), progress_(p) {}

    StackResult go() {
        try {
            body();
        } catch (const RunError& e) {
            fail(e.file, e.reason);
        } catch (const std::exception& e) {
            fail(files_.front(), e.what());
        }
        return result_;
    }

private:
    void fail(const std::string& file, const std::string& reason) {
        finishProgress();
        result_.ok = false;
        print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur empilement :")), file, ":", reason);
        printFlush();
    }

    void finishProgress() {
        if (progressShown_ && progress_.finish) progress_.finish();
        progressShown_ = false;
    }

    void step(int i) {
        if (progress_.step) progress_.step(i);
    }

    void addResult(const std::string& path) {
        result_.files.push_back(path);
        result_.names.push_back(short_name(path));
    }

    std::string out(const std::string& name) const { return join_path(opt_.workingDir, name); }

    void body() {
        const int n = static_cast<int>(files_.size());
        addResult(files_.front());
        if (progress_.start) progress_.start(n - 1);
        progressShown_ = true;

        // In a measured run the second image is read beside the first, which everything waits for.
        std::future<cv::Mat> second;
        if (!opt_.plain && n > 1)
            second = std::async(std::launch::async, [this] { return readInput(files_[1], {}); });
        const cv::Mat first = readInput(files_.front(), {});
        const int threshold = stack_threshold(files_.front(), first.depth() == CV_8U ? 8 : 16);
        // Every image is measured on the patches that are bright in the first: their centres are
        // triangulated from now on, beside the measuring.
        if (!opt_.plain) prepare_triangulation(first, kPatchSize, kStepSize, threshold);
        Sum sum(first);
        std::optional<Sum> secondSum;
        std::vector<std::string> companions;
        if (opt_.plain) {
            for (int i = 1; i < n; ++i) {
                step(i);
                sum.add(readInput(files_[i], first.size()));
            }
        } else {
            print("start dedistord...");
            printFlush();
            companions = findCompanions();
            if (threshold == 0) print("Halvik images");
            // Files are read one image ahead and written behind, beside the measuring and
            // correcting, which use both cores; an error surfaces when its image is reached.
            struct Inputs {
                cv::Mat input, companion;
            };
            auto readAhead = [&](int k) {
                return std::async(std::launch::async, [this, k, &companions, &first, &second] {
                    Inputs in;
                    if (k == 0)
                        in.input = first;
                    else if (k == 1)
                        in.input = requireSize(second.get(), files_[1], first.size());
                    else
                        in.input = readInput(files_[k], first.size());
                    if (!companions.empty()) in.companion = readInput(companions[k], first.size());
                    return in;
                });
            };
            std::future<Inputs> next = readAhead(0);
            int nextIndex = 0;  // the image `next` reads
            // Images measured but not yet corrected. The first field waits for the triangulation
            // of the measured centres (one core, the longest single step of a series): meanwhile
            // the following images are measured, up to kAhead of them.
            constexpr std::size_t kAhead = 3;
            // An image that fails while measured ahead stops the run only when its turn comes, so
            // that the outputs of the images before it are written as they would be in order.
            struct Measured {
                Inputs in;
                DistortionMeasurement m;
                std::exception_ptr error;
            };
            std::map<int, Measured> measured;
            bool failedAhead = false;
            auto measureNext = [&] {
                const int k = nextIndex;
                Measured job;
                try {
                    job.in = next.get();
                    if (++nextIndex < n) next = readAhead(nextIndex);
                    job.m = measure_distortion(first, job.in.input, kPatchSize, kStepSize, threshold);
                    prepare_triangulation(job.m);
                } catch (...) {
                    job.error = std::current_exception();
                    failedAhead = true;
                    nextIndex = n;  // nothing more is read ahead
                }
                measured.emplace(k, std::move(job));
            };
            std::future<void> writing;
            std::vector<cv::Mat> buffers[2];  // corrected input and companion: one being written, one filled
            for (int i = 0; i < n; ++i) {
                step(i);
                if (!measured.count(i)) measureNext();
                while (!failedAhead && !measured.at(i).error && !triangulation_ready(measured.at(i).m) &&
                       nextIndex < n && measured.size() < kAhead)
                    measureNext();
                const Measured job = std::move(measured.at(i));
                measured.erase(i);
                if (job.error) std::rethrow_exception(job.error);
                const Inputs& in = job.in;
                std::vector<cv::Mat>& fixed = buffers[i % 2];
                std::vector<cv::Mat> images{in.input};
                if (!companions.empty()) images.push_back(in.companion);
                try {
                    correct_measured(job.m, first.size(), images, fixed);
                } catch (const DistortionError& e) {
                    throw RunError{files_[i], e.what()};
                }
                const cv::Mat corrected = fixed[0];
                const cv::Mat compCorrected = companions.empty() ? cv::Mat() : fixed[1];
                if (writing.valid()) writing.get();
                writing = std::async(std::launch::async, [this, i, corrected, compCorrected, &companions] {
                    write_image(out("st" + short_name(files_[i])), corrected);
                    if (!companions.empty()) write_image(out("st" + short_name(companions[i])), compCorrected);
                });
                if (!companions.empty()) {
                    if (i == 0)
                        secondSum.emplace(in.companion);
                    else
                        secondSum->add(compCorrected);
                }
                if (i >= 1) sum.add(corrected);
                print(short_name(files_[i]) + " deformed");
                printFlush();
            }
            if (writing.valid()) writes_.adopt(std::move(writing));  // finishes beside the means
        }
        finishProgress();

        const std::string root = stack_root_name(files_);
        const cv::Mat mean16 = sum.mean16(n);
        writes_.pair(out(root + "_stack"), mean16);
        addResult(out(root + "_stack.png"));

        eclipse(sum, n, root);

        const cv::Mat sharp = sharpenImage(mean16, opt_.sharpLevel);
        writes_.pair(out(root + "_stack_sharp"), sharp);
        addResult(out(root + "_stack_sharp.png"));
        result_.display = out(root + "_stack_sharp.fits");

        if (secondSum) {
            addResult(companions.front());
            const cv::Mat secondMean = secondSum->mean16(n);
            writes_.pair(out(root + "_stack_second"), secondMean);
            addResult(out(root + "_stack_second.png"));
            writes_.pair(out(root + "_stack_second_sharp"), sharpenImage(secondMean, opt_.sharpLevel));
            addResult(out(root + "_stack_second_sharp.png"));
            result_.display = out(root + "_stack_second_sharp.fits");
        }
        writes_.wait();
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
    // prominences stand out; saturated at 65535.
    void eclipse(const Sum& sum, int n, const std::string& root) {
        const std::string logName = log_name_for_image(files_.front(), opt_.workingDir);
        const LogGeometry geo = decode_log(logName);
        if (!geo.diskRead()) {
            print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Pas de fichier _log.txt pour image des protubérances")));
            return;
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
            black = make_eclipse_effect(sum.mean16(n, 2), static_cast<int>(std::clamp(diameter, -1L, 1L << 30)),
                                        static_cast<int>(cx), static_cast<int>(cy));
        } catch (const EclipseError& e) {
            throw RunError{logName, e.what()};
        }
        writes_.pair(out(root + "_stack_protus"), black);
        addResult(out(root + "_stack_protus.png"));
    }

    const std::vector<std::string>& files_;
    const StackOptions& opt_;
    const StackProgress& progress_;
    StackResult result_;
    bool progressShown_ = false;
    Writes writes_;  // last member: the files being written are finished before the rest goes
};

}  // namespace

std::string stack_root_name(const std::vector<std::string>& file_list) {
    if (file_list.empty()) return "";
    const std::string a = upToFirstDot(short_name(file_list.front()));
    const std::string b = upToFirstDot(short_name(file_list.back()));
    return a + "-" + (b.empty() ? b : b.substr(1));
}

std::string companion_pattern(const std::string& input, const std::string& second) {
    const std::string key = input.find("_disk.") != std::string::npos ? "_disk." : "_clahe.";
    const std::string name = short_name(input);
    const std::string root = name.substr(0, name.find(key));
    return root + "*_" + lower(second) + ".png";
}

std::optional<std::string> find_companion(const std::string& dir, const std::string& pattern) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    const Wildcard wanted = Wildcard::starsOnly(pattern);
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (wanted.matches(name)) names.push_back(name);
    }
    if (names.empty()) return std::nullopt;
    return join_path(dir, *std::min_element(names.begin(), names.end()));
}

int stack_threshold(const std::string& first_input, int depth) {
    if (first_input.find("halvik") != std::string::npos) return 0;
    return depth == 8 ? kIntensityThreshold / 256 : kIntensityThreshold;
}

StackResult run_stack(const std::vector<std::string>& file_list, const StackOptions& options,
                      const StackProgress& progress) {
    if (file_list.empty()) return {};
    const LargeImageHeap heap;
    StackResult result = Run(file_list, options, progress).go();
    forget_triangulation();  // the series' triangulation and interpolant are not needed any more
    return result;
}

}  // namespace pel
