/*
 * Reads and writes JPEG files with libjpeg, turning every library error, and the warnings that
 * mean truncated data, into an IoError through a shared setjmp/longjmp error manager. read_jpeg
 * opens and measures the file, then reads the header. It refuses sizes beyond fixed bounds, beyond
 * what the byte count could encode, or beyond the configurable pixel limit, all before any pixel
 * buffer is allocated. It then decodes row by row into a cv::Mat, converting four-component data
 * to BGR at the end. write_jpeg reduces the image to 8 bits in 1 or 3 planes, compresses it row by
 * row, and deletes the partial file on any failure.
 */
#include "core/jpeg_file.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/pixel_limit.h"

namespace pel {

namespace {

// The largest image read, as every tool has accepted so far: 2^20 pixels a side, 2^30 in all.
constexpr JDIMENSION kMaxSide = 1u << 20;
// 2^30 is 1,073,741,824 pixels, for instance 32768 x 32768.
constexpr unsigned long long kMaxPixels = 1ull << 30;
// A Huffman-coded file spends at least one bit on every 8 x 8 block of its full-resolution
// component: at most 512 pixels per byte. Arithmetic coding can do better; allow it 64 times that.
constexpr unsigned long long kPixelsPerByte = 512;
// Example: a 10,000-byte Huffman file may announce at most 5,120,000 pixels; an arithmetic-coded
// one of the same size may announce 327,680,000.
constexpr unsigned long long kArithmeticGain = 64;

// mgr must stay the first member, because the handlers cast cinfo->err back to ErrorManager*. text
// keeps its default message until format_message overwrites it just before a jump.
struct ErrorManager {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX] = "not a readable JPEG image";
};

// Replaces libjpeg's default error_exit, which would end the process. libjpeg requires that this
// handler not return, so it jumps to the setjmp in read_jpeg or write_jpeg, which destroys the
// object and throws with text.
[[noreturn]] void onError(j_common_ptr cinfo) {
    auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->text);
    std::longjmp(e->jump, 1);
}

// Warnings are ignored (stray bytes between segments, for instance) except those saying the data
// end early: libjpeg would fill the missing rows with grey and report success.
void onMessage(j_common_ptr cinfo, int level) {
    // A negative level is a warning in libjpeg's convention; trace messages (positive levels) and
    // every other warning fall through and are dropped.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) {
        auto* e = reinterpret_cast<ErrorManager*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, e->text);
        std::longjmp(e->jump, 1);
    }
}

ErrorManager* errorManager(ErrorManager& e) {
    jpeg_std_error(&e.mgr);
    e.mgr.error_exit = onError;
    e.mgr.emit_message = onMessage;
    return &e;
}

// Closes the stream whenever read_jpeg leaves, including through the throw that follows a longjmp.
struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f) std::fclose(f);
    }
};

// OpenCV's conversion of (Adobe) CMYK samples, kept so that such files read as they always have.
cv::Mat cmykToBgr(const cv::Mat& cmyk) {
    // Example: the sample {0, 255, 255, 255} gives d[2] = 255 - (255 * 255 >> 8) = 1 and d[1] =
    // d[0] = 255.
    cv::Mat bgr(cmyk.size(), CV_8UC3);
    for (int y = 0; y < cmyk.rows; ++y) {
        const uchar* s = cmyk.ptr<uchar>(y);
        uchar* d = bgr.ptr<uchar>(y);
        for (int x = 0; x < cmyk.cols; ++x, s += 4, d += 3) {
            const int k = s[3];
            d[2] = static_cast<uchar>(k - ((255 - s[0]) * k >> 8));
            d[1] = static_cast<uchar>(k - ((255 - s[1]) * k >> 8));
            d[0] = static_cast<uchar>(k - ((255 - s[2]) * k >> 8));
        }
    }
    return bgr;
}

}  // namespace

cv::Mat read_jpeg(const std::string& path) {
    auto fail = [&](const std::string& why) { return IoError("cannot read " + path + ": " + why); };
    File file;
    file.f = std::fopen(path.c_str(), "rb");
    if (!file.f) throw IoError("cannot open " + path + ": " + std::strerror(errno));
    // The byte count feeds the canHold bound below. A stream that cannot seek or tell (a pipe, for
    // instance) yields -1 and is refused.
    const long fileSize = std::fseek(file.f, 0, SEEK_END) == 0 ? std::ftell(file.f) : -1;
    if (fileSize < 0 || std::fseek(file.f, 0, SEEK_SET) != 0) throw fail("not a regular file");

    jpeg_decompress_struct cinfo;
    ErrorManager err;
    // The error manager must be in place before jpeg_create_decompress, as libjpeg requires.
    cinfo.err = &errorManager(err)->mgr;
    jpeg_create_decompress(&cinfo);
    // Everything below that can longjmp lives in plain data declared above this point.
    cv::Mat out, cmyk;
    // setjmp returns nonzero only when onError or onMessage jumps back here.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw fail(err.text);
    }
    jpeg_stdio_src(&cinfo, file.f);
    // With TRUE, a file holding no image is an error, which jumps to the handler above.
    jpeg_read_header(&cinfo, TRUE);
    const unsigned long long pixels = static_cast<unsigned long long>(cinfo.image_width) * cinfo.image_height;
    const unsigned long long canHold =
        kPixelsPerByte * static_cast<unsigned long long>(fileSize) * (cinfo.arith_code ? kArithmeticGain : 1);
    const bool tooLarge = cinfo.image_width > kMaxSide || cinfo.image_height > kMaxSide || pixels > kMaxPixels ||
                          pixels > canHold;
    // The limit is tested separately so that its own message is thrown by check_pixel_limit after
    // the decompressor is destroyed.
    const bool overLimit = exceeds_pixel_limit(cinfo.image_width, cinfo.image_height);
    if (!tooLarge && !overLimit) {
        const bool grey = cinfo.num_components == 1;
        const bool fourPlanes = cinfo.num_components == 4;
        // JCS_EXT_BGR, a libjpeg-turbo extension, puts three-component output directly in OpenCV's
        // blue, green, red order. Four components go to the cmyk buffer for cmykToBgr.
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : fourPlanes ? JCS_CMYK : JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        const int planes = cinfo.output_components;
        cv::Mat& target = fourPlanes ? cmyk : out;
        target.create(static_cast<int>(cinfo.output_height), static_cast<int>(cinfo.output_width), CV_8UC(planes));
        while (cinfo.output_scanline < cinfo.output_height) {
            // Each scanline is decoded straight into its row of the Mat; output_scanline advances
            // by the one row read.
            JSAMPROW row = target.ptr<uchar>(static_cast<int>(cinfo.output_scanline));
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
    }
    // The size is copied out because cinfo cannot be used after jpeg_destroy_decompress.
    const unsigned width = cinfo.image_width, height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    if (tooLarge)
        throw fail("the header announces " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels, more than the file can hold");
    if (overLimit) check_pixel_limit(path, width, height);
    // cmyk is filled only for a four-component image that was decoded.
    return cmyk.empty() ? out : cmykToBgr(cmyk);
}

void write_jpeg(const std::string& path, const cv::Mat& image) {
    auto fail = [&](const std::string& why) { return IoError("cannot write " + path + ": " + why); };
    const int planes = image.channels();
    // Multi-dimensional Mats are refused along with empty ones, since rows and cols alone must
    // describe the image.
    if (image.empty() || image.dims != 2) throw fail("empty image");
    if (planes != 1 && planes != 3 && planes != 4) throw fail(std::to_string(planes) + " planes (1, 3 or 4 expected)");
    cv::Mat data = image;
    // convertTo rounds and saturates, so a 16-bit 300 becomes 255 and a float 12.6 becomes 13.
    if (image.depth() != CV_8U) image.convertTo(data, CV_MAKETYPE(CV_8U, planes));
    // After this step, data always has 1 or 3 planes.
    if (planes == 4) cv::cvtColor(data, data, cv::COLOR_BGRA2BGR);

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw fail(std::strerror(errno));
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = &errorManager(err)->mgr;
    jpeg_create_compress(&cinfo);
    // A failure after the file was opened closes it and removes the partial output before
    // throwing.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::fclose(file);
        std::remove(path.c_str());
        throw fail(err.text);
    }
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(data.cols);
    cinfo.image_height = static_cast<JDIMENSION>(data.rows);
    cinfo.input_components = data.channels();
    // Three planes are passed as BGR, matching OpenCV's order, through the same libjpeg-turbo
    // extension used by read_jpeg.
    cinfo.in_color_space = data.channels() == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg only reads the rows it is given.
    for (int y = 0; y < data.rows; ++y) {
        JSAMPROW row = const_cast<uchar*>(data.ptr<uchar>(y));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_stdio_dest writes through stdio buffers, so a full disk may only show up at the flush
    // or the close; either failure removes the file.
    const bool flushed = std::fflush(file) == 0 && !std::ferror(file);
    if (std::fclose(file) != 0 || !flushed) {
        std::remove(path.c_str());
        throw fail("the disk refused the data");
    }
}

}  // namespace pel
