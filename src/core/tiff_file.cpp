/*
 * Reads a one-page TIFF into a cv::Mat and writes one, both through libtiff handles whose error
 * handler stores the first message in a TiffMessages owned by the caller. Reading opens the file
 * and refuses several pages. Before allocating, it checks the header with layoutOf, the stored
 * data size with checkDataSize and the pixel limit. It then decodes each strip or tile into one
 * buffer that place copies into the image, and at the end turns min-is-white into min-is-black and
 * RGB into BGR order. Writing converts the image to RGB order and a depth it writes, sets the tags
 * and writes row by row before writing the directory and closing.
 */
#include "core/tiff_file.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/errors.h"
#include "core/image_io.h"
#include "core/pixel_limit.h"

namespace pel {

namespace {

// No codec turns one stored byte into more than this many (LZW's longest code stands for 4096
// bytes; Deflate's ratio is 1032): data announcing more are damaged.
constexpr unsigned long long kMaxExpansion = 4096;
// libtiff allocates no single buffer larger than this for its own work (strips, tiles, tables).
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{1} << 30;

// The first error libtiff reports for one file (its handlers are per open file, so that two
// images read at once do not mix their messages).
struct TiffMessages {
    std::string path;
    std::string error;
};

// Only the first message is kept, formatted into a fixed buffer that cuts longer text at 299
// characters. Returning non-zero keeps libtiff from also calling its global handlers.
int onError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* m = static_cast<TiffMessages*>(user);
    if (m->error.empty()) {
        char text[300];
        std::vsnprintf(text, sizeof text, fmt, ap);
        m->error = text;
        // libtiff names the file first; the caller's message already does.
        const std::string named = m->path + ": ";
        // A prefix test: with path "a/sun.tif", the message "a/sun.tif: Bad value" becomes "Bad
        // value".
        if (m->error.rfind(named, 0) == 0) m->error.erase(0, named.size());
    }
    return 1;
}
// Warnings are dropped altogether; they never reach TiffMessages.
int onWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }  // unknown tags and the like

struct TiffCloser {
    void operator()(TIFF* t) const { TIFFClose(t); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

// libtiff keeps the address of `messages` for later reports, so it must outlive the returned
// handle. The options are freed as soon as the file is opened. A null result means failure, with
// libtiff's reason in messages.error when it gave one.
TiffPtr openTiff(const std::string& path, const char* mode, TiffMessages& messages) {
    messages.path = path;
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(opts, onError, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, onWarning, &messages);
    // Bounds each allocation libtiff makes, so a damaged header cannot make it ask for a huge
    // buffer.
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibraryAlloc);
    TiffPtr t(TIFFOpenExt(path.c_str(), mode, opts));
    TIFFOpenOptionsFree(opts);
    return t;
}

std::string photometricName(uint16_t p) {
    switch (p) {
        case PHOTOMETRIC_PALETTE: return "a palette image";
        case PHOTOMETRIC_SEPARATED: return "a CMYK image";
        case PHOTOMETRIC_YCBCR: return "a YCbCr image";
        case PHOTOMETRIC_CIELAB:
        case PHOTOMETRIC_ICCLAB:
        case PHOTOMETRIC_ITULAB: return "a Lab colour image";
        case PHOTOMETRIC_MASK: return "a transparency mask";
        default: return "an image of photometric kind " + std::to_string(p);
    }
}

// The header values layoutOf accepted. `samples` is the count stored per pixel, while `planes` is
// the count kept, and `depth` is the OpenCV depth of the result.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 0, format = SAMPLEFORMAT_UINT, photometric = 0, planar = PLANARCONFIG_CONTIG;
    int planes = 1;  // planes kept: 1 grey or 3 colour
    int depth = CV_8U;
};

// Reads and checks the header of the one page; throws with the reason for anything refused.
Layout layoutOf(TIFF* t, const std::string& path, TiffMessages& messages) {
    auto fail = [&](const std::string& why) { return IoError("cannot read " + path + ": " + why); };
    Layout l;
    uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &l.width) || !TIFFGetField(t, TIFFTAG_IMAGELENGTH, &l.height))
        throw fail("a TIFF without an image size (damaged?)");
    // Absent tags take the TIFF defaults, such as one sample of one bit; a 1-bit image is then
    // refused below as "1-bit unsigned grey samples".
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLEFORMAT, &l.format);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression);
    // Without the tag, the kind is guessed from the sample count: 3 or more means RGB, fewer means
    // min-is-black.
    if (!TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    // Any error libtiff reported while reading these tags refuses the file.
    if (!messages.error.empty()) throw fail(messages.error);

    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    if (!grey && l.photometric != PHOTOMETRIC_RGB)
        throw fail(photometricName(l.photometric) + ", where a grey or RGB image is needed");
    l.planes = grey ? 1 : 3;
    // Grey takes 1 to 5 samples and RGB 3 to 7. The samples beyond `planes` (alpha and the like)
    // are skipped later, as place copies only `keep` of them.
    if (l.samples < l.planes || l.samples > l.planes + 4)
        throw fail(std::to_string(l.samples) + " samples per pixel for a " + (grey ? "grey" : "RGB") + " image");
    // 32-bit floats are accepted only for grey. For example, 16-bit signed RGB is refused as
    // "16-bit signed colour samples".
    if (l.format == SAMPLEFORMAT_IEEEFP && l.bits == 32 && grey) l.depth = CV_32F;
    else if (l.format == SAMPLEFORMAT_UINT && l.bits == 8) l.depth = CV_8U;
    else if (l.format == SAMPLEFORMAT_UINT && l.bits == 16) l.depth = CV_16U;
    else
        throw fail(std::to_string(l.bits) + "-bit " +
                   (l.format == SAMPLEFORMAT_IEEEFP ? "floating" : l.format == SAMPLEFORMAT_INT ? "signed" : "unsigned") +
                   (grey ? " grey" : " colour") +
                   " samples (8- or 16-bit unsigned grey or RGB, or 32-bit floating grey expected)");
    if (l.planar != PLANARCONFIG_CONTIG && l.planar != PLANARCONFIG_SEPARATE) throw fail("an unknown plane layout");
    if (!TIFFIsCODECConfigured(compression))
        throw fail("compressed with a method this program cannot decode (" + std::to_string(compression) + ")");
    if (l.width == 0 || l.height == 0) throw fail("an empty image");
    return l;
}

// The stored data must be able to hold the image the header announces.
void checkDataSize(TIFF* t, const Layout& l, const std::string& path) {
    // Runs after layoutOf, which limits bits to 8, 16 or 32, so bits / 8 is whole. For example,
    // for 10000 x 10000 16-bit grey, raw is 200,000,000 bytes: a stored total of 48,828 bytes (x
    // 4096 = 199,999,488) is refused, and 48,829 passes.
    const bool tiled = TIFFIsTiled(t);
    const uint32_t chunks = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
    uint64_t* counts = nullptr;
    if (!TIFFGetField(t, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts)
        throw IoError("cannot read " + path + ": a TIFF without its data (damaged?)");
    unsigned long long stored = 0;
    for (uint32_t i = 0; i < chunks; ++i) stored += counts[i];
    const unsigned long long raw =
        static_cast<unsigned long long>(l.width) * l.height * l.samples * (l.bits / 8);
    if (stored * kMaxExpansion < raw)
        throw IoError("cannot read " + path + ": " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                      " pixels announced, more than the file holds (damaged?)");
    if (tiled) {
        // A tile is at most a little larger than the image it covers.
        uint32_t tw = 0, th = 0;
        TIFFGetField(t, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t, TIFFTAG_TILELENGTH, &th);
        const unsigned long long tile = static_cast<unsigned long long>(tw) * th;
        // The limit is four times the image's area plus 1,048,576 pixels. For a 100 x 100 image, a
        // 1024 x 1024 tile (1,048,576) still passes.
        if (tw == 0 || th == 0 || tile > 4ull * l.width * l.height + (1ull << 20))
            throw IoError("cannot read " + path + ": tiles of " + std::to_string(tw) + " x " + std::to_string(th) +
                          " pixels for an image of " + std::to_string(l.width) + " x " + std::to_string(l.height) +
                          " (damaged?)");
    }
}

// Copies one decoded chunk (a strip or a tile of `cw` x `ch` pixels, `n` samples a pixel, plane
// `plane` when the planes are separate) into the image at (x0, y0), cut at its borders.
void place(const std::vector<unsigned char>& buf, int cw, int ch, int x0, int y0, int n, int sampleBytes, int firstPlane,
           int keep, cv::Mat& out) {
    // Edge chunks are clipped. For example, with 256-wide tiles on a 1000-wide image, the tile at
    // x0 = 768 copies 232 columns, while the source rows stay cw wide.
    const int w = std::min(cw, out.cols - x0), h = std::min(ch, out.rows - y0);
    const int outStride = static_cast<int>(out.elemSize());
    for (int y = 0; y < h; ++y) {
        // Sample k of source pixel x goes to channel firstPlane + k of the output. Stepping by n
        // skips the samples not kept.
        const unsigned char* s = buf.data() + static_cast<std::size_t>(y) * cw * n * sampleBytes;
        unsigned char* d = out.ptr<unsigned char>(y0 + y) + static_cast<std::size_t>(x0) * outStride;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < keep; ++k)
                std::memcpy(d + x * outStride + (firstPlane + k) * sampleBytes, s + (x * n + k) * sampleBytes, sampleBytes);
    }
}

}  // namespace

cv::Mat read_tiff(const std::string& path) {
    TiffMessages messages;
    TiffPtr t = openTiff(path, "rm", messages);  // "m": read through stdio, never map a file that may shrink
    // A null handle means libtiff could not open or parse the file.
    if (!t) throw IoError("cannot read " + path + ": " + (messages.error.empty() ? "not a TIFF image" : messages.error));
    const tdir_t pages = TIFFNumberOfDirectories(t.get());
    if (pages > 1)
        throw IoError("cannot read " + path + ": a TIFF of " + std::to_string(pages) + " pages, where one image is expected");
    // Reading starts at the first and only directory.
    TIFFSetDirectory(t.get(), 0);
    const Layout l = layoutOf(t.get(), path, messages);
    checkDataSize(t.get(), l, path);
    check_pixel_limit(path, l.width, l.height);

    const int sampleBytes = l.bits / 8;
    cv::Mat out(static_cast<int>(l.height), static_cast<int>(l.width), CV_MAKETYPE(l.depth, l.planes));
    // A one-sample image is read as interleaved whatever its planar flag says.
    const bool separate = l.planar == PLANARCONFIG_SEPARATE && l.samples > 1;
    // With separate planes, each chunk holds one sample of one plane and is placed at channel p.
    // Otherwise, one chunk holds all samples and the first `planes` are kept.
    const int perChunk = separate ? 1 : l.samples;  // samples a pixel in one chunk
    const int planeChunks = separate ? l.planes : 1;
    auto fail = [&] {
        return IoError("cannot read " + path + ": " + (messages.error.empty() ? "damaged TIFF data" : messages.error));
    };
    if (TIFFIsTiled(t.get())) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(t.get(), TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(t.get(), TIFFTAG_TILELENGTH, &th);
        if (tw == 0 || th == 0) throw fail();
        // One buffer of a full tile serves every tile. A size of zero, which libtiff returns when
        // it cannot compute one, is refused.
        std::vector<unsigned char> buf(static_cast<std::size_t>(TIFFTileSize(t.get())));
        if (buf.empty()) throw fail();
        for (int p = 0; p < planeChunks; ++p)
            for (uint32_t y = 0; y < l.height; y += th)
                for (uint32_t x = 0; x < l.width; x += tw) {
                    // Maps the tile's top-left pixel and plane p to the tile's index.
                    const uint32_t tile = TIFFComputeTile(t.get(), x, y, 0, static_cast<uint16_t>(p));
                    if (TIFFReadEncodedTile(t.get(), tile, buf.data(), static_cast<tmsize_t>(buf.size())) < 0) throw fail();
                    place(buf, static_cast<int>(tw), static_cast<int>(th), static_cast<int>(x), static_cast<int>(y), perChunk,
                          sampleBytes, p, separate ? 1 : l.planes, out);
                }
    } else {
        uint32_t rowsPerStrip = l.height;
        TIFFGetFieldDefaulted(t.get(), TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        // The clamp keeps the loop step at least 1, so a zero value cannot stall it. A value
        // larger than the height (libtiff's default means all rows) becomes one strip.
        rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, l.height);
        // Sized for a full strip; place clips the shorter last strip at the image's bottom.
        std::vector<unsigned char> buf(static_cast<std::size_t>(TIFFStripSize(t.get())));
        if (buf.empty()) throw fail();
        for (int p = 0; p < planeChunks; ++p)
            for (uint32_t y = 0; y < l.height; y += rowsPerStrip) {
                const uint32_t strip = TIFFComputeStrip(t.get(), y, static_cast<uint16_t>(p));
                if (TIFFReadEncodedStrip(t.get(), strip, buf.data(), static_cast<tmsize_t>(buf.size())) < 0) throw fail();
                place(buf, static_cast<int>(l.width), static_cast<int>(rowsPerStrip), 0, static_cast<int>(y), perChunk,
                      sampleBytes, p, separate ? 1 : l.planes, out);
            }
    }
    // Floats are negated (0.25 becomes -0.25); integers are bit-inverted (8-bit 10 becomes 245,
    // 16-bit 10 becomes 65525).
    if (l.photometric == PHOTOMETRIC_MINISWHITE) {
        if (l.depth == CV_32F) out = -out;
        else cv::bitwise_not(out, out);
    }
    // libtiff gives RGB order; the program expects blue, green, red.
    if (l.planes == 3) cv::cvtColor(out, out, cv::COLOR_RGB2BGR);
    return out;
}

void write_tiff(const std::string& path, const cv::Mat& image) {
    auto fail = [&](const std::string& why) { return IoError("cannot write " + path + ": " + why); };
    // Only 2-D, non-empty images are written.
    if (image.empty() || image.dims != 2) throw fail("empty image");
    const int planes = image.channels();
    if (planes != 1 && planes != 3 && planes != 4) throw fail(std::to_string(planes) + " planes (1, 3 or 4 expected)");
    cv::Mat data;
    // Converting BGRA straight to RGB drops the alpha plane.
    if (planes == 4) cv::cvtColor(image, data, cv::COLOR_BGRA2RGB);
    else if (planes == 3) cv::cvtColor(image, data, cv::COLOR_BGR2RGB);
    else data = image;
    // Grey of 32- or 64-bit floats is written as 32-bit floats; any other depth besides 8- and
    // 16-bit unsigned goes through to_u16.
    const bool floatGrey = planes == 1 && (data.depth() == CV_32F || data.depth() == CV_64F);
    if (floatGrey) {
        if (data.depth() != CV_32F) data.convertTo(data, CV_32F);
    } else if (data.depth() != CV_8U && data.depth() != CV_16U) {
        data = to_u16(data);  // the same truncation and clamping as every 16-bit output
    }
    const int out = data.channels();
    // 8, 16 or 32, from the size of one channel after conversion.
    const uint16_t bits = static_cast<uint16_t>(8 * data.elemSize1());

    TiffMessages messages;
    TiffPtr t = openTiff(path, "w", messages);
    if (!t) throw fail(messages.error.empty() ? "cannot create the file" : messages.error);
    TIFFSetField(t.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(data.cols));
    TIFFSetField(t.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(data.rows));
    TIFFSetField(t.get(), TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(out));
    TIFFSetField(t.get(), TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t.get(), TIFFTAG_SAMPLEFORMAT, static_cast<uint16_t>(floatGrey ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT));
    // The sample count after conversion decides: 1 is min-is-black, 3 is RGB.
    TIFFSetField(t.get(), TIFFTAG_PHOTOMETRIC, static_cast<uint16_t>(out == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(t.get(), TIFFTAG_PLANARCONFIG, static_cast<uint16_t>(PLANARCONFIG_CONTIG));
    TIFFSetField(t.get(), TIFFTAG_COMPRESSION, static_cast<uint16_t>(COMPRESSION_ADOBE_DEFLATE));
    // The floating-point predictor for floats, the horizontal one for integer samples.
    TIFFSetField(t.get(), TIFFTAG_PREDICTOR, static_cast<uint16_t>(floatGrey ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL));
    // Passing 0 lets libtiff choose the number of rows per strip.
    TIFFSetField(t.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t.get(), 0));
    // The predictor works in place on the row it is given: each row goes through a copy.
    std::vector<unsigned char> row(static_cast<std::size_t>(data.cols) * data.elemSize());
    for (int y = 0; y < data.rows; ++y) {
        std::memcpy(row.data(), data.ptr<unsigned char>(y), row.size());
        // Rows go in increasing order, which scanline writing into a compressed file requires.
        if (TIFFWriteScanline(t.get(), row.data(), static_cast<uint32_t>(y), 0) < 0)
            throw fail(messages.error.empty() ? "write error" : messages.error);
    }
    if (!TIFFWriteDirectory(t.get())) throw fail(messages.error.empty() ? "write error" : messages.error);
    // Released first, so that the unique_ptr does not close the handle a second time. `messages`
    // is still alive while TIFFClose reports through it.
    TIFF* raw = t.release();
    TIFFClose(raw);  // flushes; a failed flush has been reported through the handler
    if (!messages.error.empty()) throw fail(messages.error);
}

}  // namespace pel
