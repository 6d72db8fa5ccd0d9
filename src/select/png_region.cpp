/*
 * Decodes only a rectangle of a PNG with libpng, reading rows no further than the rectangle's last
 * one. It handles only non-interlaced 8- or 16-bit grey or RGB files that have no transparency,
 * fit the size limits and end in an IEND chunk; any other PNG, or a file that is not a PNG, gives
 * nullopt. A libpng error longjmps back into readPngHeader or readPngRows, which then return
 * false. On every exit, PngHandle's destructor frees the libpng structures and closes the file.
 */
#include "select/png_region.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/errors.h"

namespace pel {

namespace {

// OpenCV's own limits on a decoded image; larger files are left to it to refuse.
constexpr png_uint_32 kMaxSide = 1u << 20;
constexpr unsigned long long kMaxPixels = 1ull << 30;

struct PngHandle {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngHandle() {
        // info is passed only when it was created, since png_create_info_struct can fail after the
        // read struct exists.
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

// An error jumps back to the latest setjmp on this png struct instead of returning to libpng;
// warnings are dropped.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

struct PngLayout {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    bool transparency = false;
};

// The two functions below hold only plain data between setjmp and a possible longjmp.
bool readPngHeader(PngHandle& h, PngLayout& l) {
    if (setjmp(png_jmpbuf(h.png))) return false;
    png_init_io(h.png, h.file);
    // The 8 signature bytes were already read and the file was sought back to offset 8, so libpng
    // must not expect them again.
    png_set_sig_bytes(h.png, 8);
    png_read_info(h.png, h.info);
    png_get_IHDR(h.png, h.info, &l.width, &l.height, &l.depth, &l.colour, &l.interlace, nullptr, nullptr);
    l.transparency = png_get_valid(h.png, h.info, PNG_INFO_tRNS) != 0;
    return true;
}

bool readPngRows(PngHandle& h, png_bytep row, int lastRow, int firstRow, std::size_t offset, std::size_t bytes,
                 cv::Mat& out) {
    if (setjmp(png_jmpbuf(h.png))) return false;
    // Rows above firstRow must still be decoded, because PNG data are sequential; they land in row
    // and are discarded. Reading stops at lastRow, so the rest of the file is never touched.
    png_read_update_info(h.png, h.info);
    for (int y = 0; y <= lastRow; ++y) {
        png_read_row(h.png, row, nullptr);
        if (y >= firstRow) std::memcpy(out.ptr(y - firstRow), row + offset, bytes);
    }
    return true;
}

}  // namespace

std::optional<cv::Mat> read_png_region(const std::string& path, const std::function<cv::Rect(int, int)>& region) {
    PngHandle h;
    h.file = std::fopen(path.c_str(), "rb");
    if (!h.file) throw IoError("cannot open " + path);
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, h.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) return std::nullopt;
    // The rows below the region are never read, so a file cut short (an interrupted copy) must
    // be recognised otherwise: it lacks the closing IEND chunk. OpenCV then reads it and fails.
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char end[12];
    if (std::fseek(h.file, -12, SEEK_END) != 0 || std::fread(end, 1, 12, h.file) != 12 ||
        std::memcmp(end, kEnd, 12) != 0 || std::fseek(h.file, 8, SEEK_SET) != 0)
        return std::nullopt;
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!h.png) throw IoError("cannot read " + path + ": out of memory");
    h.info = png_create_info_struct(h.png);
    if (!h.info) throw IoError("cannot read " + path + ": out of memory");

    PngLayout l;
    if (!readPngHeader(h, l)) throw IoError("cannot read " + path + ": not a readable image");
    // The pixel count is multiplied in unsigned long long, so two sides of up to 2^20 cannot
    // overflow 32 bits.
    const bool plain = l.interlace == PNG_INTERLACE_NONE && (l.depth == 8 || l.depth == 16) &&
                       (l.colour == PNG_COLOR_TYPE_GRAY || l.colour == PNG_COLOR_TYPE_RGB) && !l.transparency &&
                       l.width > 0 && l.height > 0 && l.width <= kMaxSide && l.height <= kMaxSide &&
                       static_cast<unsigned long long>(l.width) * l.height <= kMaxPixels;
    if (!plain) return std::nullopt;

    const int planes = l.colour == PNG_COLOR_TYPE_RGB ? 3 : 1;
    const int sampleBytes = l.depth / 8;
    // region receives the height first, then the width, and its box is clipped to the image.
    // Example: a 100 x 60 image and a region (90, 10, 20, 5) give win (90, 10, 10, 5); rows 0 to
    // 14 are decoded, rows 10 to 14 are kept, each copied from byte 90 * pixelBytes.
    const cv::Rect win = region(static_cast<int>(l.height), static_cast<int>(l.width)) &
                        cv::Rect(0, 0, static_cast<int>(l.width), static_cast<int>(l.height));
    if (win.empty()) throw IoError("cannot read " + path + ": empty region");
    cv::Mat out(win.size(), CV_MAKETYPE(l.depth == 16 ? CV_16U : CV_8U, planes));
    std::vector<png_byte> row(static_cast<std::size_t>(l.width) * planes * sampleBytes);
    const std::size_t pixelBytes = static_cast<std::size_t>(planes) * sampleBytes;
    if (!readPngRows(h, row.data(), win.y + win.height - 1, win.y, win.x * pixelBytes, win.width * pixelBytes, out))
        throw IoError("cannot read " + path + ": not a readable image");

    if (sampleBytes == 2) {  // PNG stores 16-bit samples big-endian
        for (int y = 0; y < out.rows; ++y) {
            auto* p = out.ptr<uint16_t>(y);
            for (int i = 0, n = out.cols * planes; i < n; ++i) p[i] = static_cast<uint16_t>((p[i] >> 8) | (p[i] << 8));
        }
    }
    if (planes == 3) cv::cvtColor(out, out, cv::COLOR_RGB2BGR);  // OpenCV's plane order
    return out;
}

}  // namespace pel
