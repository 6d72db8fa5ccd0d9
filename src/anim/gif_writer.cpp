#include "anim/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>

#include "core/temp_output.h"
#include "core/errors.h"

namespace pel {

namespace {

std::string gifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "?";
}

// The 256 grey levels, the palette of every file.
ColorMapObject* greyPalette() {
    GifColorType grey[256];
    for (int i = 0; i < 256; ++i)
        grey[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    return GifMakeMapObject(256, grey);
}

// giflib writes through this into a byte vector.
int toVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// giflib writes through this into a C file.
int toFile(GifFileType* gif, const GifByteType* data, int n) {
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}

// Where the first block after the header, screen descriptor and global palette starts.
std::size_t afterScreen(const std::vector<std::uint8_t>& gif) {
    constexpr std::size_t kHeader = 6 + 7;  // "GIF89a", logical screen descriptor
    if (gif.size() < kHeader) return gif.size();
    const std::uint8_t flags = gif[10];
    return kHeader + ((flags & 0x80) ? 3u * (1u << ((flags & 7) + 1)) : 0u);
}

// The palette of a colour frame and each pixel's index in it. The 256 most frequent colours on a
// grid of 32 levels a channel (a colourised solar image is a narrow band of hues, which they cover
// well), each pixel given the nearest of them; no dithering.
struct Indexed {
    std::vector<GifColorType> palette;
    cv::Mat index;  // CV_8UC1
};

Indexed indexColours(const cv::Mat& bgr8) {
    auto bin = [](const std::uint8_t* p) { return (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3); };
    std::vector<std::uint32_t> counts(32768, 0);
    for (int y = 0; y < bgr8.rows; ++y) {
        const std::uint8_t* p = bgr8.ptr<std::uint8_t>(y);
        for (int x = 0; x < bgr8.cols; ++x) ++counts[bin(p + 3 * x)];
    }
    std::vector<int> bins;
    for (int b = 0; b < 32768; ++b)
        if (counts[b]) bins.push_back(b);
    const std::size_t kept = std::min<std::size_t>(256, bins.size());
    std::partial_sort(bins.begin(), bins.begin() + static_cast<std::ptrdiff_t>(kept), bins.end(),
                      [&](int a, int b) { return counts[a] > counts[b]; });
    bins.resize(kept);
    Indexed out;
    auto level = [](int v) { return static_cast<GifByteType>(v * 8 + 4); };  // middle of the bin
    for (int b : bins) out.palette.push_back({level(b >> 10), level((b >> 5) & 31), level(b & 31)});
    // Every occupied bin to its nearest palette colour.
    std::vector<std::uint8_t> nearest(32768, 0);
    for (int b = 0; b < 32768; ++b) {
        if (!counts[b]) continue;
        const int r = b >> 10, g = (b >> 5) & 31, bl = b & 31;
        int best = 0, bestD = 1 << 30;
        for (std::size_t i = 0; i < bins.size(); ++i) {
            const int dr = (bins[i] >> 10) - r, dg = ((bins[i] >> 5) & 31) - g, db = (bins[i] & 31) - bl;
            const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
            if (d < bestD) {
                bestD = d;
                best = static_cast<int>(i);
            }
        }
        nearest[b] = static_cast<std::uint8_t>(best);
    }
    out.palette.resize(256, GifColorType{0, 0, 0});  // a map holds a power of two of colours
    out.index.create(bgr8.size(), CV_8UC1);
    for (int y = 0; y < bgr8.rows; ++y) {
        const std::uint8_t* p = bgr8.ptr<std::uint8_t>(y);
        std::uint8_t* d = out.index.ptr<std::uint8_t>(y);
        for (int x = 0; x < bgr8.cols; ++x) d[x] = nearest[bin(p + 3 * x)];
    }
    return out;
}

}  // namespace

struct GifWriter::Impl {
    TempOutput out;
    std::FILE* file = nullptr;
    GifFileType* gif = nullptr;
    int width = 0, height = 0, delay = 0;

    explicit Impl(const std::string& path) : out(path) {}
    [[noreturn]] void fail(const std::string& what) {
        close();
        out.discard();
        throw IoError("cannot write " + out.target() + ": " + what);
    }
    // Ends giflib's stream (its trailer) and the file; false when either failed.
    bool close() {
        bool ok = true;
        int err = 0;
        if (gif && EGifCloseFile(gif, &err) != GIF_OK) ok = false;
        gif = nullptr;
        if (file && std::fclose(file) != 0) ok = false;
        file = nullptr;
        return ok;
    }
};

GifWriter::Encoded GifWriter::encode(const cv::Mat& frame8, int delay_ms) {
    CV_Assert(frame8.type() == CV_8UC1 || frame8.type() == CV_8UC3);
    // A colour frame carries its own palette; grey frames use the file's grey one.
    Indexed colour;
    if (frame8.channels() == 3) colour = indexColours(frame8);
    const cv::Mat& grey8 = frame8.channels() == 3 ? colour.index : frame8;
    // A one-frame GIF in memory, of which the frame's blocks are kept.
    std::vector<std::uint8_t> bytes;
    // Grown once: LZW codes of noisy frames take about as many bytes as the pixels.
    bytes.reserve(grey8.total() + grey8.total() / 4 + 1024);
    int err = 0;
    GifFileType* gif = EGifOpen(&bytes, toVector, &err);
    if (!gif) throw IoError("GIF frame: " + gifError(err));
    auto fail = [&](const char* what) {
        const int code = gif->Error;
        EGifCloseFile(gif, &err);
        throw IoError(std::string("GIF frame: ") + what + " (" + gifError(code) + ")");
    };
    EGifSetGifVersion(gif, true);
    ColorMapObject* palette = greyPalette();
    if (!palette) fail("no memory for the palette");
    const int rc = EGifPutScreenDesc(gif, grey8.cols, grey8.rows, 8, 0, palette);
    GifFreeMapObject(palette);
    if (rc != GIF_OK) fail("screen descriptor");
    const std::size_t start = afterScreen(bytes);

    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = delay_ms / 10;  // hundredths of a second
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) != GIF_OK) fail("frame delay");
    ColorMapObject* local = nullptr;
    if (!colour.palette.empty()) {
        local = GifMakeMapObject(256, colour.palette.data());
        if (!local) fail("no memory for the palette");
    }
    const int desc = EGifPutImageDesc(gif, 0, 0, grey8.cols, grey8.rows, false, local);
    if (local) GifFreeMapObject(local);
    if (desc != GIF_OK) fail("frame");
    for (int y = 0; y < grey8.rows; ++y)
        if (EGifPutLine(gif, const_cast<GifByteType*>(grey8.ptr<GifByteType>(y)), grey8.cols) != GIF_OK)
            fail("frame");
    if (EGifCloseFile(gif, &err) != GIF_OK) throw IoError("GIF frame: " + gifError(err));
    // Everything between the palette and the trailer (";") is the frame.
    if (bytes.size() < start + 1 || bytes.back() != ';') throw IoError("GIF frame: unexpected stream");
    return Encoded(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end() - 1);
}

GifWriter::GifWriter(const std::string& path, int width, int height, int delay_ms)
    : impl_(std::make_unique<Impl>(path)) {
    Impl& d = *impl_;
    d.width = width;
    d.height = height;
    d.delay = delay_ms;
    d.file = std::fopen(d.out.temp().c_str(), "wbe");
    if (!d.file) d.fail("cannot create the file");
    int err = 0;
    d.gif = EGifOpen(d.file, toFile, &err);
    if (!d.gif) d.fail("cannot create the file (" + gifError(err) + ")");
    EGifSetGifVersion(d.gif, true);  // GIF89a: frame delays and the loop block

    ColorMapObject* palette = greyPalette();
    if (!palette) d.fail("no memory for the palette");
    const int rc = EGifPutScreenDesc(d.gif, width, height, 8, 0, palette);
    GifFreeMapObject(palette);
    if (rc != GIF_OK) d.fail("screen descriptor (" + gifError(d.gif->Error) + ")");

    // The NETSCAPE2.0 application block: loop count 0, play forever.
    static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(d.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(d.gif, sizeof app, app) != GIF_OK ||
        EGifPutExtensionBlock(d.gif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(d.gif) != GIF_OK)
        d.fail("loop block (" + gifError(d.gif->Error) + ")");
}

GifWriter::~GifWriter() { abort(); }

void GifWriter::add(const cv::Mat& frame8) {
    CV_Assert(frame8.cols == impl_->width && frame8.rows == impl_->height);
    add(encode(frame8, impl_->delay));
}

void GifWriter::add(const Encoded& frame) {
    Impl& d = *impl_;
    if (!d.gif) throw IoError("cannot write " + d.out.target() + ": the file is closed");
    // giflib has written all it had through toFile: the frame's blocks follow in the same file.
    if (std::fwrite(frame.data(), 1, frame.size(), d.file) != frame.size()) d.fail("frame");
}

void GifWriter::finish() {
    Impl& d = *impl_;
    if (!d.close()) d.fail("closing");
    d.out.commit();
}

void GifWriter::abort() {
    if (!impl_) return;
    impl_->close();
    impl_->out.discard();
}

}  // namespace pel
