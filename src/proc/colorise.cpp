#include "proc/colorise.h"

#include <cmath>
#include <cstring>
#include <map>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core/print.h"
#include "core/image_io.h"
#include "proc/levels.h"
#include "proc/proc_messages.h"

namespace pel::proc {

namespace {

// Tone curves per line. The factors below 1 tint the image; the final gamma sets the contrast
// (below 1 darker middle tones, for the bright lines).
const std::map<std::string, LineCurves>& curves() {
    static const std::map<std::string, LineCurves> table = [] {
        std::map<std::string, LineCurves> t;
        t["H-alpha"] = {{1, 0.55, 0.3}, {1, 1, 0.1}, 1.5, false};
        t["Calcium"] = {{1, 1, 1.2}, {0.7, 0.7, 1}, 1, true};
        t["H Beta"] = {{1, 1, 1.2}, {0.5, 0.7, 1}, 0.7, false};
        t["H Béta"] = t["H Beta"];
        t["Pale"] = {{1, 1, 1}, {1, 0.98, 0.92}, 0.5, false};
        t["Sodium"] = {{1, 1, 1}, {0.96, 0.92, 0.62}, 0.7, false};
        t["Helium"] = {{1, 1, 1}, {0.92, 0.92, 0.7}, 0.7, false};
        t["Magnesium"] = {{1, 1, 1}, {0.67, 0.8, 0.65}, 0.5, false};
        return t;
    }();
    return table;
}

std::array<LevelTable, 3> buildTables(const LineCurves& c) {
    const LevelTable g2 = gamma_table(c.gamma2);
    std::array<LevelTable, 3> out{};
    for (int p = 0; p < 3; ++p) {
        const LevelTable g1 = gamma_table(c.gamma1[p]);
        for (int i = 0; i < 256; ++i) {
            const auto scaled = static_cast<std::uint8_t>(static_cast<double>(g1[i]) * c.factor[p]);
            out[p][i] = g2[scaled];
        }
    }
    return out;
}

// Otsu's threshold of an 8-bit image, as OpenCV computes it (only the value is kept).
int otsuThreshold(const cv::Mat& v8) {
    cv::Mat unused;
    return static_cast<int>(cv::threshold(v8, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
}

int peakAbove(const std::vector<std::uint64_t>& hist, int threshold) {
    int best = -1;
    std::uint64_t count = 0;
    for (int i = std::max(threshold, 0); i < 256; ++i)
        if (best < 0 || hist[i] > count) best = i, count = hist[i];
    // With every level below the threshold set to zero the peak of an all-dark image is level 0.
    return best >= 0 && count > 0 ? best : 0;
}

}  // namespace

LevelTable gamma_table(double g) {
    LevelTable t{};
    const double inv = 1.0 / g;
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(std::pow(i / 255.0, inv) * 255.0);
    return t;
}

const LineCurves* line_curves(const std::string& line) {
    const auto& t = curves();
    auto it = t.find(line);
    return it == t.end() ? nullptr : &it->second;
}

const std::array<LevelTable, 3>& line_tables(const std::string& line) {
    static const std::map<std::string, std::array<LevelTable, 3>> tables = [] {
        std::map<std::string, std::array<LevelTable, 3>> t;
        for (const auto& [name, c] : curves()) t[name] = buildTables(c);
        return t;
    }();
    auto it = tables.find(line);
    if (it == tables.end()) throw std::invalid_argument("unknown line " + line);
    return it->second;
}

bool is_colour_choice(const std::string& line) { return line == kAutoLine || line_curves(line) != nullptr; }

int disk_peak(const cv::Mat& v8) { return peakAbove(histogram(v8), otsuThreshold(v8)); }

std::string auto_line(int peak) {
    if (peak < 98) return "Calcium";
    if (peak < 200) return "H-alpha";
    return "Pale";
}

cv::Mat colour_input(const cv::Mat& image) {
    if (image.depth() == CV_16U) return image;
    if (image.depth() != CV_8U) return to_u16(image);
    cv::Mat out;
    image.convertTo(out, CV_MAKETYPE(CV_16U, image.channels()), 257.0);  // 255 -> 65535 exactly
    return out;
}

cv::Mat Colorise_Image(const std::string& line, const cv::Mat& image) {
    if (image.empty()) return {};
    if (image.channels() != 1) {
        print(tr(kMsgColourImage));
        return {};
    }
    const cv::Mat u16 = colour_input(image);
    const std::vector<std::uint64_t> hist = reduced_histogram(u16);
    std::string chosen = line;
    if (line == kAutoLine) chosen = auto_line(peakAbove(hist, otsuThreshold(reduce_to_8bit(u16))));
    const LineCurves* c = line_curves(chosen);
    if (!c) return {};

    std::array<LevelTable, 3> t = line_tables(chosen);
    if (c->calciumGain) {
        // Stretch so that the 99.7th percentile of the reduced image lands at 254 on the tables'
        // full scale: gain = 127 / (0.5 P). P = 0 makes the gain infinite (0 stays 0, the rest 255).
        const double p = percentile(hist, 99.7);
        if (p > 0) {
            // OpenCV's scaled absolute conversion on the tables gives exactly what it gives on the
            // image, as the gain multiplies each value alone.
            cv::Mat lut(1, 256, CV_8UC3), stretched;
            for (int i = 0; i < 256; ++i) lut.at<cv::Vec3b>(0, i) = {t[0][i], t[1][i], t[2][i]};
            cv::convertScaleAbs(lut, stretched, 127.0 / (p * 0.5));
            for (int i = 0; i < 256; ++i)
                for (int k = 0; k < 3; ++k) t[k][i] = stretched.at<cv::Vec3b>(0, i)[k];
        } else {
            for (auto& plane : t)
                for (auto& e : plane) e = e ? 255 : 0;
        }
    }

    // One 32-bit word per level holds red, green and blue in memory order: each pixel is one
    // table read and one (overlapping) 4-byte store.
    std::array<std::uint32_t, 256> packed{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t rgb[4] = {t[0][i], t[1][i], t[2][i], 0};
        std::memcpy(&packed[i], rgb, 4);
    }
    cv::Mat out(u16.size(), CV_8UC3);
    cv::parallel_for_(cv::Range(0, u16.rows), [&](const cv::Range& r) {
        for (int y = r.start; y < r.end; ++y) {
            const std::uint16_t* s = u16.ptr<std::uint16_t>(y);
            std::uint8_t* d = out.ptr<std::uint8_t>(y);
            const int last = u16.cols - 1;
            for (int x = 0; x < last; ++x) std::memcpy(d + 3 * x, &packed[s[x] >> 8], 4);
            if (last >= 0) std::memcpy(d + 3 * last, &packed[s[last] >> 8], 3);
        }
    });
    return out;
}

std::optional<cv::Mat> apply_colour(const std::string& choice, const cv::Mat& image) {
    if (choice == "Aucune" || choice == "None") return image;
    cv::Mat rgb = Colorise_Image(choice, image);
    if (rgb.empty()) return std::nullopt;
    return rgb;
}

}  // namespace pel::proc
