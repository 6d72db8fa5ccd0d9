#include "proc/proc_image.h"

#include <charconv>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "proc/proc_messages.h"

namespace pel::proc {

namespace {

// A decimal integer, surrounding blanks and a sign allowed ("301", " -4 ", "+12").
std::optional<long long> decimalInteger(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    std::string_view s(text.data() + first, last - first + 1);
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

// Halving rounded down, also for negative sizes.
long long halfDown(long long v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

}  // namespace

std::optional<cv::Mat> read_proc_image(const std::string& path) {
    const std::string ext = get_extension(path);
    if (ext == "png") {
        cv::Mat img = read_image(path);
        if (img.channels() == 3) cv::cvtColor(img, img, cv::COLOR_BGR2RGB);
        return img;
    }
    if (ext == "fits") return to_u16_scaled(read_fits_image(path).image, path);
    return std::nullopt;
}

std::optional<CropBox> crop_box(const std::string& x_text, const std::string& y_text, int width, int height) {
    const auto x = decimalInteger(x_text), y = decimalInteger(y_text);
    bool ok = x && y;
    long long w = 0, h = 0;
    if (ok) {
        h = halfDown(*y);
        w = halfDown(*x);
        ok = h <= height / 2 && w <= width / 2 && h > 0 && w > 0;
    }
    if (!ok) {
        print(tr(kMsgCropValues));
        return std::nullopt;
    }
    return CropBox{width / 2, height / 2, static_cast<int>(w), static_cast<int>(h)};
}

cv::Mat crop_image(const cv::Mat& image, const CropBox& box) {
    const cv::Rect r = box.rect();
    if (r.width <= 0 || r.height <= 0 || (r & cv::Rect(0, 0, image.cols, image.rows)) != r)
        throw std::out_of_range("the crop does not lie inside the image");
    return image(r).clone();
}

void save_proc_image(const std::string& path, const cv::Mat& image) {
    print(path);
    cv::Mat out;
    if (get_extension(path) == "fits") {
        cv::flip(image, out, 0);  // FITS keeps the bottom row first
        save_fits_image(path, out, {}, 16);
        return;
    }
    if (image.channels() == 3) cv::cvtColor(image, out, cv::COLOR_RGB2BGR);
    else out = image;
    write_image(path, out);
}

}  // namespace pel::proc
