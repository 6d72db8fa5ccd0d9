/*
 * Reads and writes PNG images with libpng. Each libpng step that can fail runs in a helper holding
 * its own setjmp: onError stores libpng's message in the PngError given as error pointer and jumps
 * back, the helper returns false, and the caller throws IoError with that text. decode bounds the
 * header's size by fixed limits, the file's length and the process pixel limit before allocating,
 * sets transforms, then reads either the whole image or only the rows down to a region. write_png
 * encodes row by row and deletes the file on failure.
 */
#include "core/png_file.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/pixel_limit.h"

namespace pel {

namespace {

// The largest image read, as every tool has accepted so far: 2^20 pixels a side, 2^30 in all.
constexpr png_uint_32 kMaxSide = 1u << 20;
// Compared with width × height computed in 64 bits, where two 32-bit sides cannot overflow.
constexpr unsigned long long kMaxPixels = 1ull << 30;
// Deflate cannot turn one compressed byte into more than 1032 bytes: a header announcing more
// rows than that is damaged, whatever it says.
constexpr unsigned long long kDeflateRatio = 1032;
constexpr bool kLittleHost = std::endian::native == std::endian::little;

struct PngError {
    char text[200] = "not a readable PNG image";
};

void onError(png_structp png, png_const_charp message) {
    auto* e = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message);
    png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}  // damaged ancillary chunks are skipped quietly

void readFromFile(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    // A short read becomes a libpng error, so a truncated file ends in the same jump as damaged
    // data.
    if (std::fread(data, 1, length, file) != length) png_error(png, "the file ends early (cut short?)");
}

void writeToFile(png_structp png, png_bytep data, png_size_t length) {
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length) png_error(png, std::strerror(errno));
}
void flushFile(png_structp png) { std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png))); }

struct Reader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngError error;
    ~Reader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        if (file) std::fclose(file);
    }
};

struct Layout {
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    bool transparency = false;
    // storedRowBytes is the row as stored, before transforms, and feeds the damaged-header test;
    // rowBytes is the row after the transforms.
    png_size_t storedRowBytes = 0, rowBytes = 0;
    int planes = 0, passes = 1;
};

// The functions holding setjmp keep only plain data alive across a possible longjmp.
bool readHeader(Reader& r, Layout& l) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, r.file, readFromFile);
    png_set_sig_bytes(r.png, 8);
    // libpng raises an error for a header whose width or height is over kMaxSide, before any row
    // is allocated.
    png_set_user_limits(r.png, kMaxSide, kMaxSide);
    png_read_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &l.width, &l.height, &l.depth, &l.colour, &l.interlace, nullptr, nullptr);
    l.transparency = png_get_valid(r.png, r.info, PNG_INFO_tRNS) != 0;
    l.storedRowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

// Grey stays one plane (its transparency dropped), grey with alpha becomes four, colour three, or
// four with an alpha channel or a transparency chunk; colour comes out blue, green, red.
bool setTransforms(Reader& r, Layout& l) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    const bool colour = (l.colour & PNG_COLOR_MASK_COLOR) != 0;
    const bool alpha = (l.colour & PNG_COLOR_MASK_ALPHA) != 0;
    // Palette types carry the colour bit, so they count as colour: a palette with a transparency
    // chunk gives four planes.
    l.planes = colour ? (alpha || l.transparency ? 4 : 3) : (alpha ? 4 : 1);
    if (l.depth == 16 && kLittleHost) png_set_swap(r.png);  // PNG stores 16-bit samples big-endian
    if (l.planes < 4) png_set_strip_alpha(r.png);
    else png_set_tRNS_to_alpha(r.png);
    if (l.colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(r.png);
    if (!colour && l.depth < 8) png_set_expand_gray_1_2_4_to_8(r.png);
    if (colour) png_set_bgr(r.png);
    else if (l.planes > 1) png_set_gray_to_rgb(r.png);
    l.passes = png_set_interlace_handling(r.png);
    png_read_update_info(r.png, r.info);
    l.rowBytes = png_get_rowbytes(r.png, r.info);
    return true;
}

// Rows 0..lastRow of a file stored row after row, copying [offset, offset + bytes) of rows
// firstRow..lastRow into `out`.
bool readRows(Reader& r, png_bytep scratch, int firstRow, int lastRow, std::size_t offset, std::size_t bytes,
              cv::Mat& out) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    // Rows must be inflated in order, so rows above the region are read into scratch and dropped;
    // rows below lastRow are never read.
    for (int y = 0; y <= lastRow; ++y) {
        png_read_row(r.png, scratch, nullptr);
        if (y >= firstRow) std::memcpy(out.ptr(y - firstRow), scratch + offset, bytes);
    }
    return true;
}

// Every row of every pass (interlaced files fill the rows in seven passes), then the rest of the
// file up to its closing chunk, so that a damaged end is noticed.
bool readWhole(Reader& r, int passes, cv::Mat& out) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < out.rows; ++y) png_read_row(r.png, out.ptr(y), nullptr);
    png_read_end(r.png, nullptr);
    return true;
}

bool endsWithIend(std::FILE* file) {
    static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    unsigned char end[12];
    const bool ok = std::fseek(file, -12, SEEK_END) == 0 && std::fread(end, 1, 12, file) == 12 &&
                    std::memcmp(end, kEnd, 12) == 0;
    // Leaves the position at byte 8, just after the signature, where libpng is told reading
    // resumes; the seek back runs even when the end did not match.
    return std::fseek(file, 8, SEEK_SET) == 0 && ok;
}

cv::Mat decode(const std::string& path, const std::function<cv::Rect(int, int)>* region) {
    auto fail = [&](const std::string& why) { return IoError("cannot read " + path + ": " + why); };
    Reader r;
    r.file = std::fopen(path.c_str(), "rb");
    if (!r.file) throw IoError("cannot open " + path + ": " + std::strerror(errno));
    // Seeking to the end gives the file's size for the header test below; a stream that cannot
    // seek is refused.
    const long fileSize = std::fseek(r.file, 0, SEEK_END) == 0 ? std::ftell(r.file) : -1;
    if (fileSize < 0 || std::fseek(r.file, 0, SEEK_SET) != 0) throw fail("not a regular file");
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) throw fail("not a PNG file");
    const bool closed = endsWithIend(r.file);
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r.error, onError, onWarning);
    if (!r.png) throw fail("out of memory");
    r.info = png_create_info_struct(r.png);
    if (!r.info) throw fail("out of memory");

    Layout l;
    if (!readHeader(r, l)) throw fail(r.error.text);
    // A zero side, or more than 2^30 pixels in all (2^20 × 2^20 for instance), is refused.
    const unsigned long long pixels = static_cast<unsigned long long>(l.width) * l.height;
    if (l.width == 0 || l.height == 0 || pixels > kMaxPixels) throw fail("image size out of range");
    // Each stored row takes its bytes plus one filter byte. A header of 30000 × 30000 8-bit grey
    // needs 30001 × 30000 = 900,030,000 bytes; an 800,000-byte file can give at most 1032 ×
    // 800,000 = 825,600,000, so it is refused.
    if ((static_cast<unsigned long long>(l.storedRowBytes) + 1) * l.height > kDeflateRatio * static_cast<unsigned long long>(fileSize))
        throw fail("the header announces " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                   " pixels, more than the file can hold");
    // Asked only once the file is known to hold what its header says, as pixel_limit.h requires of
    // readers.
    check_pixel_limit(path, l.width, l.height);
    if (!setTransforms(r, l)) throw fail(r.error.text);
    const int depth = l.depth == 16 ? CV_16U : CV_8U;
    const std::size_t pixelBytes = static_cast<std::size_t>(l.planes) * (l.depth == 16 ? 2 : 1);
    // Any transform combination whose output row is not width × planes × sample size is refused
    // before allocation, since rows are copied with that layout.
    if (l.rowBytes != l.width * pixelBytes) throw fail("unsupported sample layout");

    const cv::Rect full(0, 0, static_cast<int>(l.width), static_cast<int>(l.height));
    // The region gets rows then columns and is cut at the borders: Rect(100, 50, 1000, 1000) on a
    // 600 × 400 image becomes (100, 50, 500, 350).
    const cv::Rect win = region ? (*region)(full.height, full.width) & full : full;
    if (win.empty()) throw fail("empty region");
    // Interlaced rows are complete only after the last pass, and a file without its closing chunk
    // is read whole so that its damage is reported; a full region gains nothing from the row path.
    if (l.passes > 1 || !closed || win == full) {
        cv::Mat out(full.size(), CV_MAKETYPE(depth, l.planes));
        if (!readWhole(r, l.passes, out)) throw fail(r.error.text);
        // clone gives the region its own buffer instead of keeping the whole image alive behind a
        // view.
        return win == full ? out : out(win).clone();
    }
    cv::Mat out(win.size(), CV_MAKETYPE(depth, l.planes));
    std::vector<png_byte> scratch(l.rowBytes);
    // Column offset and width in bytes: with 3 planes of 16 bits (6 bytes a pixel) and win.x 10,
    // each row is copied from byte 60.
    if (!readRows(r, scratch.data(), win.y, win.y + win.height - 1, win.x * pixelBytes, win.width * pixelBytes, out))
        throw fail(r.error.text);
    return out;
}

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngError error;
    ~Writer() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

bool encode(Writer& w, std::FILE* file, const cv::Mat& data, const PngCompression& c) {
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_set_write_fn(w.png, file, writeToFile, flushFile);
    png_set_filter(w.png, PNG_FILTER_TYPE_BASE, c.filters);
    png_set_compression_level(w.png, c.level);
    png_set_compression_strategy(w.png, c.strategy);
    const int planes = data.channels();
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(data.cols), static_cast<png_uint_32>(data.rows),
                 data.depth() == CV_16U ? 16 : 8,
                 planes == 1 ? PNG_COLOR_TYPE_GRAY : planes == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(w.png, w.info);
    if (planes > 1) png_set_bgr(w.png);
    if (data.depth() == CV_16U && kLittleHost) png_set_swap(w.png);
    // libpng copies each row before transforming it: the caller's image is left untouched.
    for (int y = 0; y < data.rows; ++y) png_write_row(w.png, const_cast<png_bytep>(data.ptr(y)));
    png_write_end(w.png, w.info);
    return true;
}

}  // namespace

cv::Mat read_png(const std::string& path) { return decode(path, nullptr); }

cv::Mat read_png_region(const std::string& path, const std::function<cv::Rect(int, int)>& region) {
    return decode(path, &region);
}

void write_png(const std::string& path, const cv::Mat& image, const PngCompression& compression) {
    auto fail = [&](const std::string& why) { return IoError("cannot write " + path + ": " + why); };
    const int planes = image.channels();
    if (image.empty() || image.dims != 2) throw fail("empty image");
    if (planes != 1 && planes != 3 && planes != 4) throw fail(std::to_string(planes) + " planes (1, 3 or 4 expected)");
    cv::Mat data = image;
    // 8 and 16-bit images are written as they are; any other depth goes to 8 bit through
    // convertTo, which rounds and saturates.
    if (image.depth() != CV_8U && image.depth() != CV_16U) image.convertTo(data, CV_MAKETYPE(CV_8U, planes));

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw fail(std::strerror(errno));
    Writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &w.error, onError, onWarning);
    if (w.png) w.info = png_create_info_struct(w.png);
    const bool ok = w.info && encode(w, file, data, compression);
    const bool closed = std::fclose(file) == 0;
    if (!ok || !closed) {
        // A partly written file is deleted before throwing, so no damaged PNG is left at path.
        std::remove(path.c_str());
        throw fail(!w.info ? "out of memory" : !ok ? w.error.text : "the disk refused the data");
    }
}

}  // namespace pel
