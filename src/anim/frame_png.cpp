#include "anim/frame_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/errors.h"

namespace pel {

namespace {

// Input bytes a deflate block holds: its Huffman codes follow the rows it covers (the disk, the
// sky) and its tokens stay in the cache.
constexpr std::size_t kBlock = std::size_t{1} << 17;

// deflate's length symbols 257..285: the shortest length of each and its count of extra bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kLitLen = 286, kEndOfBlock = 256, kMaxRun = 258;

struct LengthCode {
    int symbol = 0, extraBits = 0, extra = 0;
};

// The symbol and extra bits of every match length 3..258.
const std::array<LengthCode, kMaxRun + 1>& lengthCodes() {
    static const auto table = [] {
        std::array<LengthCode, kMaxRun + 1> t{};
        for (int len = 3; len <= kMaxRun; ++len) {
            int c = 0;
            while (c < 28 && kLengthBase[c + 1] <= len) ++c;
            t[len] = {257 + c, kLengthExtra[c], len - kLengthBase[c]};
        }
        return t;
    }();
    return table;
}

// Code lengths of a Huffman code for `freq` (n symbols), none longer than `limit`. The code is
// complete, as inflaters want it: with a single symbol in use, a second one gets a code too.
void huffmanLengths(const std::uint32_t* freq, int n, int limit, std::uint8_t* lengths) {
    std::vector<std::uint32_t> f(freq, freq + n);
    int used = static_cast<int>(std::count_if(f.begin(), f.end(), [](std::uint32_t v) { return v > 0; }));
    for (int s = 0; used < 2 && s < n; ++s)
        if (!f[s]) {
            f[s] = 1;
            ++used;
        }
    for (;;) {
        // Leaves sorted by weight, then the internal nodes in the order they are made (their
        // weights never decrease): two queues give the tree without a heap.
        std::vector<int> leaves;
        for (int s = 0; s < n; ++s)
            if (f[s]) leaves.push_back(s);
        std::stable_sort(leaves.begin(), leaves.end(), [&](int a, int b) { return f[a] < f[b]; });
        const int m = static_cast<int>(leaves.size());
        std::vector<std::uint64_t> weight(2 * m - 1);
        std::vector<int> parent(2 * m - 1, -1);
        for (int i = 0; i < m; ++i) weight[i] = f[leaves[i]];
        int leaf = 0, inner = m, made = m;
        auto smallest = [&] {
            if (leaf < m && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
            return inner++;
        };
        for (; made < 2 * m - 1; ++made) {
            const int a = smallest(), b = smallest();
            weight[made] = weight[a] + weight[b];
            parent[a] = parent[b] = made;
        }
        std::vector<int> depth(2 * m - 1, 0);
        int deepest = 0;
        for (int i = 2 * m - 3; i >= 0; --i) {
            depth[i] = depth[parent[i]] + 1;
            if (i < m) deepest = std::max(deepest, depth[i]);
        }
        std::fill(lengths, lengths + n, 0);
        for (int i = 0; i < m; ++i) lengths[leaves[i]] = static_cast<std::uint8_t>(depth[i]);
        if (deepest <= limit) return;
        // Too deep: flatten the weights and build again (rare, and costs a little ratio only).
        for (auto& v : f)
            if (v) v = (v >> 1) | 1;
    }
}

// Canonical codes of `lengths`, bit-reversed: deflate sends a code from its first bit on, and
// the bit writer fills from the lowest bit.
void canonicalCodes(const std::uint8_t* lengths, int n, std::uint16_t* codes) {
    int count[16] = {};
    for (int i = 0; i < n; ++i) ++count[lengths[i]];
    count[0] = 0;
    int next[16] = {};
    for (int bits = 1, code = 0; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    for (int i = 0; i < n; ++i) {
        if (!lengths[i]) continue;
        int c = next[lengths[i]]++, r = 0;
        for (int k = 0; k < lengths[i]; ++k, c >>= 1) r = (r << 1) | (c & 1);
        codes[i] = static_cast<std::uint16_t>(r);
    }
}

}  // namespace

// A buffer kept from one frame to the next: a frame's file is built in memory without
// zero-filling or faulting in fresh pages every time.
class Scratch {
public:
    std::uint8_t* get(std::size_t size) {
        if (size > capacity_) {
            data_.reset(new std::uint8_t[size]);  // left uninitialised: every byte used is written first
            capacity_ = size;
        }
        return data_.get();
    }

private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t capacity_ = 0;
};

struct FramePngWriter::Buffers {
    Scratch file, rows, tokens;
};

namespace {

// The tokens of a block (see huffmanBlock).
std::uint16_t* tokenRoom(Scratch& scratch) {
    return reinterpret_cast<std::uint16_t*>(scratch.get(kBlock * sizeof(std::uint16_t)));
}

// The room a zlib stream of `size` bytes may take while it is built: stored blocks at worst,
// plus the trial of one block under Huffman codes (15 bits a byte at most) before it is dropped.
std::size_t streamRoom(std::size_t size) { return size + (size / 65535 + 1) * 5 + 2 * kBlock + 2048; }

// A zlib stream built block by block at `out`, which has streamRoom(total size) bytes free.
class Deflater {
public:
    Deflater(std::uint8_t* out, std::uint16_t* tokens) : out_(out), tokens_(tokens) {
        out_[0] = 0x78;  // deflate, 32 KB window
        out_[1] = 0x01;  // fastest compression, no dictionary
        at_ = 2;
    }

    // The next `size` bytes of the stream, `last` when none follow.
    void add(const std::uint8_t* data, std::size_t size, bool last) {
        adler_ = adler32_z(adler_, data, size);
        do {
            const std::size_t part = std::min(size, kBlock);
            size -= part;
            block(data, part, last && size == 0);
            data += part;
        } while (size > 0);
    }

    // Closes the stream (the last bits, the checksum) and gives its length.
    std::size_t finish() {
        if (nbits_ > 0) out_[at_++] = static_cast<std::uint8_t>(acc_);
        for (int shift = 24; shift >= 0; shift -= 8) out_[at_++] = static_cast<std::uint8_t>(adler_ >> shift);
        return at_;
    }

private:
    // Appends `len` bits of `v`; at most 32 at a time.
    void put(std::uint64_t v, int len) {
        acc_ |= v << nbits_;
        nbits_ += len;
        std::memcpy(&out_[at_], &acc_, 8);  // room was made for it
        const int bytes = nbits_ >> 3;
        at_ += static_cast<std::size_t>(bytes);
        acc_ >>= bytes * 8;  // at most 4 bytes: nbits_ stays below 40
        nbits_ &= 7;
    }

    void block(const std::uint8_t* data, std::size_t size, bool last) {
        const std::size_t startAt = at_;
        const std::uint64_t startAcc = acc_;
        const int startBits = nbits_;
        if (size > 0) huffmanBlock(data, size, last);
        if (size == 0 || (at_ - startAt) * 8 + static_cast<std::size_t>(nbits_) > storedBits(size)) {
            at_ = startAt;
            acc_ = startAcc;
            nbits_ = startBits;
            storedBlocks(data, size, last);
        }
    }

    static std::size_t storedBits(std::size_t size) { return (size + (size / 65535 + 1) * 5 + 1) * 8; }

    // Bytes that compress no further (noise), as they are: 65535 at most a block.
    void storedBlocks(const std::uint8_t* data, std::size_t size, bool last) {
        do {
            const std::size_t part = std::min<std::size_t>(size, 65535);
            size -= part;
            put(last && size == 0 ? 1 : 0, 3);
            if (nbits_ > 0) put(0, 8 - nbits_);
            const auto len = static_cast<std::uint16_t>(part);
            put(len | static_cast<std::uint32_t>(static_cast<std::uint16_t>(~len)) << 16, 32);
            std::memcpy(&out_[at_], data, part);
            at_ += part;
            data += part;
        } while (size > 0);
    }

    // The block with its own Huffman codes (size > 0).
    void huffmanBlock(const std::uint8_t* data, std::size_t size, bool last) {
        const auto& lengths = lengthCodes();
        // Tokens: a literal byte (0..255), or 256 + the length of a run repeating the byte before.
        std::uint32_t freq[kLitLen] = {};
        std::uint16_t* tok = tokens_;
        std::size_t t = 0;
        tok[t++] = data[0];
        ++freq[data[0]];
        for (std::size_t i = 1; i < size;) {
            const std::uint8_t b = data[i];
            if (b == data[i - 1]) {
                const std::size_t end = std::min(size, i + kMaxRun);
                std::size_t j = i + 1;
                while (j < end && data[j] == b) ++j;
                const std::size_t run = j - i;
                if (run >= 3) {
                    tok[t++] = static_cast<std::uint16_t>(256 + run);
                    ++freq[lengths[run].symbol];
                    i = j;
                    continue;
                }
            }
            tok[t++] = b;
            ++freq[b];
            ++i;
        }
        ++freq[kEndOfBlock];

        std::uint8_t litLen[kLitLen];
        std::uint16_t litCode[kLitLen] = {};
        huffmanLengths(freq, kLitLen, 15, litLen);
        canonicalCodes(litLen, kLitLen, litCode);
        int hlit = kLitLen;
        while (hlit > 257 && !litLen[hlit - 1]) --hlit;
        // Distances: every match is at distance 1, distance symbol 0 under the 1-bit code "0"
        // (symbol 1 takes "1" so that the code is complete).
        const std::uint8_t distLen[2] = {1, 1};
        constexpr int hdist = 2;

        // The code lengths, run-length coded with symbols 16 (repeat the last 3-6 times), 17 and
        // 18 (3-10 and 11-138 zeros), under a Huffman code of their own.
        std::uint8_t all[kLitLen + hdist];
        std::copy(litLen, litLen + hlit, all);
        std::copy(distLen, distLen + hdist, all + hlit);
        const int total = hlit + hdist;
        struct CodeLength {
            int symbol, extra;
        };
        std::vector<CodeLength> seq;
        for (int k = 0; k < total;) {
            int r = 1;
            while (k + r < total && all[k + r] == all[k]) ++r;
            if (all[k] == 0 && r >= 3) {
                const int n = std::min(r, 138);
                seq.push_back(n >= 11 ? CodeLength{18, n - 11} : CodeLength{17, n - 3});
                k += n;
            } else if (all[k] != 0 && r >= 4) {
                const int n = std::min(r - 1, 6);
                seq.push_back({all[k], 0});
                seq.push_back({16, n - 3});
                k += 1 + n;
            } else {
                seq.push_back({all[k], 0});
                ++k;
            }
        }
        std::uint32_t clFreq[19] = {};
        for (const CodeLength& c : seq) ++clFreq[c.symbol];
        std::uint8_t clLen[19];
        std::uint16_t clCode[19] = {};
        huffmanLengths(clFreq, 19, 7, clLen);
        canonicalCodes(clLen, 19, clCode);
        static constexpr int order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        int hclen = 19;
        while (hclen > 4 && !clLen[order[hclen - 1]]) --hclen;

        put(last ? 1 : 0, 1);
        put(2, 2);  // dynamic Huffman codes
        put(static_cast<std::uint64_t>(hlit - 257), 5);
        put(hdist - 1, 5);
        put(static_cast<std::uint64_t>(hclen - 4), 4);
        for (int k = 0; k < hclen; ++k) put(clLen[order[k]], 3);
        for (const CodeLength& c : seq) {
            put(clCode[c.symbol], clLen[c.symbol]);
            if (c.symbol >= 16) put(static_cast<std::uint64_t>(c.extra), c.symbol == 16 ? 2 : c.symbol == 17 ? 3 : 7);
        }

        // A run's length code, its extra bits and the distance code "0" as one group of bits.
        std::uint32_t runBits[kMaxRun + 1] = {};
        std::uint8_t runLen[kMaxRun + 1] = {};
        for (int len = 3; len <= kMaxRun; ++len) {
            const LengthCode& c = lengths[len];
            if (!litLen[c.symbol]) continue;
            runBits[len] = litCode[c.symbol] | static_cast<std::uint32_t>(c.extra) << litLen[c.symbol];
            runLen[len] = static_cast<std::uint8_t>(litLen[c.symbol] + c.extraBits + 1);
        }
        // The tokens with the bit state in registers.
        std::uint64_t acc = acc_;
        int nbits = nbits_;
        std::uint8_t* p = out_ + at_;
        for (std::size_t k = 0; k < t; ++k) {
            const int v = tok[k];
            if (v < 256) {
                acc |= static_cast<std::uint64_t>(litCode[v]) << nbits;
                nbits += litLen[v];
            } else {
                acc |= static_cast<std::uint64_t>(runBits[v - 256]) << nbits;
                nbits += runLen[v - 256];
            }
            std::memcpy(p, &acc, 8);
            const int bytes = nbits >> 3;
            p += bytes;
            acc >>= bytes * 8;
            nbits &= 7;
        }
        at_ = static_cast<std::size_t>(p - out_);
        acc_ = acc;
        nbits_ = nbits;
        put(litCode[kEndOfBlock], litLen[kEndOfBlock]);
    }

    std::uint8_t* out_;
    std::uint16_t* tokens_;
    std::size_t at_ = 0;      // the next byte of out_ to fill
    std::uint64_t acc_ = 0;   // bits not yet whole bytes, from the lowest
    int nbits_ = 0;
    uLong adler_ = adler32(0, nullptr, 0);
};

// Big-endian, as PNG stores its numbers.
std::uint8_t* put32(std::uint8_t* p, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<std::uint8_t>(v >> shift);
    return p;
}

// Ends the chunk whose type is at `type` and whose data end at `end`: its length before the type,
// its CRC after the data. Returns where the next chunk begins.
std::uint8_t* chunkEnd(std::uint8_t* type, std::uint8_t* end) {
    const auto length = static_cast<std::uint32_t>(end - type - 4);
    put32(type - 4, length);
    return put32(end, static_cast<std::uint32_t>(crc32_z(crc32(0, nullptr, 0), type, length + 4)));
}

// Starts a chunk at `p` (its length left for chunkEnd): returns where its type is.
std::uint8_t* chunkStart(std::uint8_t* p, const char* type) {
    std::memcpy(p + 4, type, 4);
    return p + 4;
}

}  // namespace

std::vector<std::uint8_t> frame_deflate(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out(streamRoom(size));
    Scratch tokens;
    Deflater z(out.data(), tokenRoom(tokens));
    z.add(data, size, true);
    out.resize(z.finish());
    return out;
}

void write_frame_png(const std::string& path, const cv::Mat& frame) { FramePngWriter().write(path, frame); }

FramePngWriter::FramePngWriter() : buffers_(std::make_unique<Buffers>()) {}
FramePngWriter::~FramePngWriter() = default;

void FramePngWriter::write(const std::string& path, const cv::Mat& frame) {
    const int planes = frame.channels();
    if (frame.empty() || frame.depth() != CV_16U || (planes != 1 && planes != 3))
        throw IoError("cannot write " + path + ": a 16-bit grey or colour frame is expected");
    const std::size_t pixelBytes = 2 * static_cast<std::size_t>(planes);
    const std::size_t rowBytes = static_cast<std::size_t>(frame.cols) * pixelBytes;
    const int rowsPerBlock = static_cast<int>(std::max<std::size_t>(1, kBlock / (rowBytes + 1)));

    // The header and the compressed rows are made in memory, then written at once.
    std::uint8_t* const file = buffers_->file.get(64 + streamRoom((rowBytes + 1) * static_cast<std::size_t>(frame.rows)));
    std::uint8_t* const rows = buffers_->rows.get(static_cast<std::size_t>(rowsPerBlock) * (rowBytes + 1) + rowBytes);
    std::uint8_t* const raw = rows + static_cast<std::size_t>(rowsPerBlock) * (rowBytes + 1);

    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::memcpy(file, signature, 8);
    std::uint8_t* type = chunkStart(file + 8, "IHDR");
    std::uint8_t* p = put32(put32(type + 4, static_cast<std::uint32_t>(frame.cols)), static_cast<std::uint32_t>(frame.rows));
    const std::uint8_t header[5] = {16, static_cast<std::uint8_t>(planes == 1 ? 0 : 2), 0, 0, 0};  // depth, grey or RGB
    p = std::copy(header, header + 5, p);
    p = chunkEnd(type, p);

    // Rows in big-endian samples, red first, each under the "sub" filter: every byte less the one
    // a pixel before it. A few rows make a block.
    Deflater z(p, tokenRoom(buffers_->tokens));
    for (int y0 = 0; y0 < frame.rows; y0 += rowsPerBlock) {
        const int y1 = std::min(frame.rows, y0 + rowsPerBlock);
        std::uint8_t* d = rows;
        for (int y = y0; y < y1; ++y) {
            const std::uint16_t* s = frame.ptr<std::uint16_t>(y);
            if (planes == 1) {
                for (int x = 0; x < frame.cols; ++x) {
                    raw[2 * x] = static_cast<std::uint8_t>(s[x] >> 8);
                    raw[2 * x + 1] = static_cast<std::uint8_t>(s[x]);
                }
            } else {
                for (int x = 0; x < frame.cols; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const std::uint16_t v = s[3 * x + 2 - c];
                        raw[6 * x + 2 * c] = static_cast<std::uint8_t>(v >> 8);
                        raw[6 * x + 2 * c + 1] = static_cast<std::uint8_t>(v);
                    }
            }
            *d++ = 1;  // sub
            std::copy(raw, raw + pixelBytes, d);
            for (std::size_t i = pixelBytes; i < rowBytes; ++i) d[i] = static_cast<std::uint8_t>(raw[i] - raw[i - pixelBytes]);
            d += rowBytes;
        }
        z.add(rows, static_cast<std::size_t>(d - rows), y1 == frame.rows);
    }
    const std::size_t streamSize = z.finish();

    // The signature and header, then the stream in chunks of at most 1 GiB (a chunk's length
    // must stay below 2^31), then the end chunk.
    std::FILE* f = std::fopen(path.c_str(), "wbe");
    if (!f) throw IoError("cannot write " + path + ": " + std::strerror(errno));
    bool written = std::fwrite(file, 1, static_cast<std::size_t>(p - file), f) == static_cast<std::size_t>(p - file);
    const auto chunk = [&](const char* name, const std::uint8_t* data, std::size_t size) {
        std::uint8_t head[8], tail[4];
        put32(head, static_cast<std::uint32_t>(size));
        std::memcpy(head + 4, name, 4);
        uLong crc = crc32_z(crc32(0, nullptr, 0), head + 4, 4);
        crc = crc32_z(crc, data, size);
        put32(tail, static_cast<std::uint32_t>(crc));
        written = written && std::fwrite(head, 1, 8, f) == 8 && std::fwrite(data, 1, size, f) == size &&
                  std::fwrite(tail, 1, 4, f) == 4;
    };
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    for (std::size_t at = 0; at < streamSize; at += kMaxChunk)
        chunk("IDAT", p + at, std::min(kMaxChunk, streamSize - at));
    static constexpr std::uint8_t none = 0;  // zlib's CRC of a null pointer would be 0
    chunk("IEND", &none, 0);
    if (std::fclose(f) != 0 || !written) {
        std::remove(path.c_str());
        throw IoError("cannot write " + path + ": the disk refused the data");
    }
}

}  // namespace pel
