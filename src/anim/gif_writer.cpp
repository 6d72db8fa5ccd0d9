#include "anim/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// giflib writes through this into a C file.
int toFile(GifFileType* gif, const GifByteType* data, int n) {
    return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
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

// LZW compression of 8-bit indices as GIF stores them: minimum code size 8, codes of 9 to 12 bits
// packed from the lowest bit, in sub-blocks of at most 255 bytes, a clear code first and whenever
// the table is full, the end code last. The table of strings is an open-addressing hash of
// (prefix code, next index), a quarter full at most. The codes are packed into one run of bytes
// first, then cut into sub-blocks where they lie.
class LzwCoder {
public:
    explicit LzwCoder(std::vector<std::uint8_t>& out) : out_(out) {}

    void encode(const cv::Mat& index) {
        // At most one code of 12 bits a pixel, with a clear code every 3838 codes; they are packed
        // after room for the sub-blocks' length bytes.
        const std::size_t room = index.total() * 2 + 64, gap = room / 255 + 2;
        const std::size_t start = out_.size();
        out_.resize(start + 1 + gap + room);
        std::uint8_t* const packed = out_.data() + start + 1 + gap;
        p_ = packed;
        reset();
        emit(kClear);
        int prefix = -1;
        for (int y = 0; y < index.rows; ++y) {
            const std::uint8_t* p = index.ptr<std::uint8_t>(y);
            for (int x = 0; x < index.cols; ++x) {
                const int c = p[x];
                if (prefix < 0) {
                    prefix = c;
                    continue;
                }
                // An entry holds its string's key (20 bits) above its code (12 bits).
                const std::uint32_t key = static_cast<std::uint32_t>(prefix) << 8 | static_cast<std::uint32_t>(c);
                std::uint32_t slot = hash(key);
                std::uint32_t e;
                while ((e = table_[slot]) != kEmpty && (e >> 12) != key) slot = (slot + 1) & (kSlots - 1);
                if (e != kEmpty) {
                    prefix = static_cast<int>(e & 0xFFF);
                    continue;
                }
                emit(prefix);
                prefix = c;
                if (next_ >= kMaxCode) {
                    emit(kClear);
                    reset();
                } else {
                    table_[slot] = key << 12 | static_cast<std::uint32_t>(next_++);
                }
            }
        }
        if (prefix >= 0) emit(prefix);
        emit(kEnd);
        while (nbits_ > 0) {
            *p_++ = static_cast<std::uint8_t>(bits_);
            bits_ >>= 8;
            nbits_ = std::max(0, nbits_ - 8);
        }
        // Minimum code size, the sub-blocks (each moved down over the gap, never past its source),
        // the block terminator.
        const std::size_t size = static_cast<std::size_t>(p_ - packed);
        std::uint8_t* at = out_.data() + start;
        *at++ = 8;
        for (std::size_t from = 0; from < size; from += 255) {
            const std::size_t n = std::min<std::size_t>(255, size - from);
            *at++ = static_cast<std::uint8_t>(n);
            std::memmove(at, packed + from, n);
            at += n;
        }
        *at++ = 0;
        out_.resize(static_cast<std::size_t>(at - out_.data()));
    }

private:
    static constexpr int kClear = 256, kEnd = 257, kMaxCode = 4095;
    static constexpr std::uint32_t kSlots = 16384, kEmpty = 0xFFFFFFFF;

    static std::uint32_t hash(std::uint32_t key) { return (key * 2654435761u) >> (32 - 14); }

    void reset() {
        std::fill(table_.begin(), table_.end(), kEmpty);
        next_ = kEnd + 1;
        width_ = 9;
    }
    // One code of the current width; the width grows once the table holds 2^width codes.
    void emit(int code) {
        bits_ |= static_cast<std::uint64_t>(code) << nbits_;
        nbits_ += width_;
        if (nbits_ >= 32) {
            const auto word = static_cast<std::uint32_t>(bits_);
            for (int i = 0; i < 4; ++i) p_[i] = static_cast<std::uint8_t>(word >> (8 * i));
            p_ += 4;
            bits_ >>= 32;
            nbits_ -= 32;
        }
        if (next_ >= (1 << width_) && width_ < 12) ++width_;
    }

    std::vector<std::uint8_t>& out_;
    std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(kSlots, kEmpty);
    int next_ = kEnd + 1, width_ = 9;
    std::uint64_t bits_ = 0;
    int nbits_ = 0;
    std::uint8_t* p_ = nullptr;
};

void lzw_encode(const cv::Mat& index, std::vector<std::uint8_t>& out) { LzwCoder(out).encode(index); }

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
    Encoded out;
    encode(frame8, delay_ms, out);
    return out;
}

void GifWriter::encode(const cv::Mat& frame8, int delay_ms, Encoded& out) {
    CV_Assert(frame8.type() == CV_8UC1 || frame8.type() == CV_8UC3);
    // A colour frame carries its own palette; grey frames use the file's grey one.
    Indexed colour;
    if (frame8.channels() == 3) colour = indexColours(frame8);
    const cv::Mat& index = frame8.channels() == 3 ? colour.index : frame8;
    if (index.cols > 65535 || index.rows > 65535) throw IoError("GIF frame: larger than 65535 pixels a side");
    out.clear();
    // Grown once: LZW codes of noisy frames take about as many bytes as the pixels.
    out.reserve(index.total() + index.total() / 4 + 1024);
    auto put16 = [&](int v) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // Graphic control block: the frame stays when the next comes, shown for delay_ms.
    const int delay = delay_ms / 10;  // hundredths of a second
    out.insert(out.end(), {0x21, 0xF9, 0x04, static_cast<std::uint8_t>(DISPOSE_DO_NOT << 2)});
    put16(delay);
    out.insert(out.end(), {0xFF, 0x00});
    // Image descriptor: the whole screen, with the frame's own palette for a colour frame.
    out.push_back(0x2C);
    put16(0);
    put16(0);
    put16(index.cols);
    put16(index.rows);
    if (colour.palette.empty()) {
        out.push_back(0x00);
    } else {
        out.push_back(0x87);  // a local table of 2^(7 + 1) colours
        for (const GifColorType& c : colour.palette) out.insert(out.end(), {c.Red, c.Green, c.Blue});
    }
    lzw_encode(index, out);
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
