/*
 * Reads, crops and writes the processing tab's single image and parses the typed crop size.
 * Reading picks a reader by extension and puts colour planes in red, green, blue order. Saving
 * puts them back in OpenCV's order, or flips the rows for FITS. crop_box builds a centred box from
 * the parsed fields, crop_image cuts it out and crop_header moves the FITS disk keywords by the
 * same offsets.
 */
#include "proc/proc_image.h"

#include <cctype>
#include <charconv>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "proc/proc_messages.h"

namespace pel::proc {

bool is_tiff_name(const std::string& path) {
    std::string ext = get_extension(path);
    // Converted through unsigned char, since std::tolower of a negative char is undefined.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "tif" || ext == "tiff";
}

namespace {

// A decimal integer, surrounding blanks and a sign allowed ("301", " -4 ", "+12").
std::optional<long long> decimalInteger(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    std::string_view s(text.data() + first, last - first + 1);
    // std::from_chars accepts a minus but not a plus, so one plus is dropped here and a second
    // one, as in "++5", is refused.
    if (s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return std::nullopt;
    long long v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    // Trailing text ("12px") or a value beyond long long gives nullopt; " +12 " parses to 12.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

std::optional<cv::Mat> read_proc_image(const std::string& path, FitsHeader* header) {
    const std::string ext = get_extension(path);
    // Cleared first, so a non-FITS file leaves an empty header rather than the previous one.
    if (header) *header = {};
    if (ext == "png") {
        cv::Mat img = read_image(path);
        if (img.channels() == 3) cv::cvtColor(img, img, cv::COLOR_BGR2RGB);
        return img;
    }
    if (is_tiff_name(path)) {
        // Floating TIFF data are taken to 16 bits as floating FITS data are.
        cv::Mat img = read_image(path);
        if (img.channels() == 3) cv::cvtColor(img, img, cv::COLOR_BGR2RGB);
        return img.depth() == CV_8U || img.depth() == CV_16U ? img : to_u16_scaled(img, path);
    }
    if (ext == "fits") {
        // 8-bit data stay 8-bit, as an 8-bit PNG does: the tools that need 16 bits scale them.
        FitsImage fits = read_fits_image(path);
        if (header) *header = std::move(fits.header);
        const cv::Mat& img = fits.image;
        return img.depth() == CV_8U ? img : to_u16_scaled(img, path);
    }
    return std::nullopt;
}

std::optional<CropBox> crop_box(const std::string& x_text, const std::string& y_text, int width, int height) {
    const auto x = decimalInteger(x_text), y = decimalInteger(y_text);
    bool ok = x && y;
    long long w = 0, h = 0;
    if (ok) {
        w = *x;
        h = *y;
        ok = w > 0 && h > 0 && w <= width && h <= height;
    }
    if (!ok) {
        // The sizes that would do: whole numbers up to the image's own.
        print(tr(kMsgCropValues), "(x : 1 .. " + std::to_string(width) + ", y : 1 .. " + std::to_string(height) + ")");
        return std::nullopt;
    }
    // Example: a 101 x 80 image and the fields "50", "40" give the rect (25, 20, 50, 40), so image
    // column 50 lands on crop column 25.
    return CropBox{width / 2, height / 2, static_cast<int>(w), static_cast<int>(h)};
}

cv::Mat crop_image(const cv::Mat& image, const CropBox& box) {
    const cv::Rect r = box.rect();
    // The intersection equals r only when the box lies wholly inside the image; clone gives the
    // crop its own buffer.
    if (r.width <= 0 || r.height <= 0 || (r & cv::Rect(0, 0, image.cols, image.rows)) != r)
        throw std::out_of_range("the crop does not lie inside the image");
    return image(r).clone();
}

void save_proc_image(const std::string& path, const cv::Mat& image, const FitsHeader& header) {
    print(path);
    cv::Mat out;
    if (get_extension(path) == "fits") {
        cv::flip(image, out, 0);  // FITS keeps the bottom row first
        save_fits_image(path, out, header, 16);
        return;
    }
    if (image.channels() == 3) cv::cvtColor(image, out, cv::COLOR_RGB2BGR);
    else out = image;
    write_image(path, out);
}

void crop_header(FitsHeader& header, const CropBox& box, int rows) {
    const cv::Rect r = box.rect();
    // FITS counts rows from the bottom, so the second offset is the number of rows below the crop:
    // 80 rows, r.y 20 and height 40 give 20.
    header.moveDiskKeywords(r.x, rows - (r.y + r.height));
}

}  // namespace pel::proc
