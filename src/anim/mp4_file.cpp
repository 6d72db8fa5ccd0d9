/*
 * Writes an MP4 file with one H.264 video track. The constructor writes the ftyp box and a media
 * data box header whose 64-bit size starts as zeros. Each add() appends one frame's bytes and
 * records its size and whether it is a keyframe. finish() then writes the moov box describing
 * every sample, seeks back to fill in the media data size, and closes the file. Box builds each
 * box in memory as big-endian fields, so calls must run in the order constructor, add() any number
 * of times, then finish() once.
 */
#include "anim/mp4_file.h"

#include <limits>

#include "core/errors.h"

namespace pel {

namespace {

// Big-endian boxes built in memory.
class Box {
public:
    // The four zero bytes are the size, which done() overwrites.
    explicit Box(const char* type) { u32(0), tag(type); }
    Box& u8(std::uint32_t v) { return b.push_back(static_cast<std::uint8_t>(v)), *this; }
    Box& u16(std::uint32_t v) { return u8(v >> 8).u8(v); }
    Box& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Box& tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(t[i]));
        return *this;
    }
    Box& zeros(int n) {
        b.insert(b.end(), static_cast<std::size_t>(n), 0);
        return *this;
    }
    Box& bytes(const std::vector<std::uint8_t>& v) {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Box& child(const Box& c) { return bytes(c.done()); }
    // version and flags of a full box
    Box& full(std::uint32_t version, std::uint32_t flags) { return u32((version << 24) | flags); }
    // Returns a copy whose first four bytes hold the whole length, header included; a box of type
    // plus one u32 comes to 12. child() nests such a finished copy.
    std::vector<std::uint8_t> done() const {
        std::vector<std::uint8_t> out = b;
        const auto n = static_cast<std::uint32_t>(out.size());
        out[0] = static_cast<std::uint8_t>(n >> 24), out[1] = static_cast<std::uint8_t>(n >> 16);
        out[2] = static_cast<std::uint8_t>(n >> 8), out[3] = static_cast<std::uint8_t>(n);
        return out;
    }

private:
    std::vector<std::uint8_t> b;
};

// The identity matrix of the movie and track headers.
void matrix(Box& b) {
    // Scale entries are 16.16 fixed point and the last entry is 2.30, so 0x00010000 and 0x40000000
    // both stand for 1.0.
    for (std::uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) b.u32(v);
}

constexpr std::uint32_t kMovieScale = 1000;  // movie time in milliseconds

}  // namespace

Mp4File::Mp4File(const std::string& path, int width, int height, int fps, std::vector<std::uint8_t> sps,
                 std::vector<std::uint8_t> pps)
    : path_(path), width_(width), height_(height), fps_(fps), sps_(std::move(sps)), pps_(std::move(pps)) {
    // avcC copies bytes 1 to 3 of the SPS, so it needs at least four bytes.
    if (sps_.size() < 4 || pps_.empty()) throw IoError("cannot write " + path_ + ": no H.264 parameter sets");
    file_ = std::fopen(path_.c_str(), "wbe");
    if (!file_) throw IoError("cannot write " + path_ + ": cannot create the file");
    Box ftyp("ftyp");
    ftyp.tag("isom").u32(0x200).tag("isom").tag("iso2").tag("avc1").tag("mp41");
    put(ftyp.done());
    // The media data box begins right after ftyp. finish() uses this offset both for the size
    // field and for the chunk offset.
    mdatStart_ = ftyp.done().size();
    // The media data box with a 64-bit size, filled in by finish().
    put({0, 0, 0, 1, 'm', 'd', 'a', 't', 0, 0, 0, 0, 0, 0, 0, 0});
}

Mp4File::~Mp4File() {
    if (file_) std::fclose(file_);
}

void Mp4File::put(const std::vector<std::uint8_t>& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        throw IoError("cannot write " + path_ + ": write failed");
}

void Mp4File::add(const std::uint8_t* data, std::size_t size, bool keyframe) {
    if (!file_) throw IoError("cannot write " + path_ + ": the file is closed");
    // stsz stores each sample size in 32 bits, so larger frames are refused.
    if (size > std::numeric_limits<std::uint32_t>::max() || std::fwrite(data, 1, size, file_) != size)
        throw IoError("cannot write " + path_ + ": write failed");
    written_ += size;
    sizes_.push_back(static_cast<std::uint32_t>(size));
    // stss numbers samples from 1, which is the count after push_back.
    if (keyframe) keyframes_.push_back(static_cast<std::uint32_t>(sizes_.size()));
}

void Mp4File::finish() {
    if (!file_) throw IoError("cannot write " + path_ + ": the file is closed");
    const auto frames = static_cast<std::uint32_t>(sizes_.size());
    const auto fps = static_cast<std::uint32_t>(fps_);
    // Milliseconds through a 64-bit product: 250 frames at 25 fps give 250 * 1000 / 25 = 10000.
    const auto movieDuration = static_cast<std::uint32_t>(std::uint64_t(frames) * kMovieScale / fps);
    const auto w = static_cast<std::uint32_t>(width_), h = static_cast<std::uint32_t>(height_);

    Box mvhd("mvhd");
    mvhd.full(0, 0).u32(0).u32(0).u32(kMovieScale).u32(movieDuration).u32(0x00010000).u16(0x0100).zeros(10);
    matrix(mvhd);
    mvhd.zeros(24).u32(2);  // next track ID

    Box tkhd("tkhd");
    // Flags 3 mark the track enabled and in the movie. The track ID 1 agrees with mvhd's next
    // track ID 2.
    tkhd.full(0, 3).u32(0).u32(0).u32(1).u32(0).u32(movieDuration).zeros(8).u16(0).u16(0).u16(0).u16(0);
    matrix(tkhd);
    // Display width and height in 16.16 fixed point.
    tkhd.u32(w << 16).u32(h << 16);

    Box mdhd("mdhd");  // media time in frames
    // With fps as the timescale, each frame is one unit, so the duration equals the frame count.
    mdhd.full(0, 0).u32(0).u32(0).u32(fps).u32(frames).u16(0x55C4).u16(0);  // language "und"
    Box hdlr("hdlr");
    hdlr.full(0, 0).u32(0).tag("vide").zeros(12).bytes({'V', 'i', 'd', 'e', 'o', 'H', 'a', 'n', 'd', 'l', 'e', 'r', 0});

    Box avcC("avcC");
    avcC.u8(1).u8(sps_[1]).u8(sps_[2]).u8(sps_[3]).u8(0xFF);  // 4-byte NAL sizes
    // 0xE1 says one SPS follows; the count sits in the low five bits and the top three are
    // reserved ones.
    avcC.u8(0xE1).u16(static_cast<std::uint32_t>(sps_.size())).bytes(sps_);
    avcC.u8(1).u16(static_cast<std::uint32_t>(pps_.size())).bytes(pps_);
    Box avc1("avc1");
    // Data reference index 1, 72 dpi horizontally and vertically in 16.16, one frame per sample,
    // and an empty 32-byte compressor name.
    avc1.zeros(6).u16(1).zeros(16).u16(w).u16(h).u32(0x00480000).u32(0x00480000).u32(0).u16(1).zeros(32);
    // Depth 24 and pre-defined -1.
    avc1.u16(0x0018).u16(0xFFFF).child(avcC);
    Box stsd("stsd");
    stsd.full(0, 0).u32(1).child(avc1);
    Box stts("stts");  // every frame lasts one unit
    stts.full(0, 0).u32(1).u32(frames).u32(1);
    Box stss("stss");
    stss.full(0, 0).u32(static_cast<std::uint32_t>(keyframes_.size()));
    for (std::uint32_t k : keyframes_) stss.u32(k);
    Box stsc("stsc");  // one chunk holds every sample
    stsc.full(0, 0).u32(1).u32(1).u32(frames).u32(1);
    Box stsz("stsz");
    stsz.full(0, 0).u32(0).u32(frames);
    for (std::uint32_t s : sizes_) stsz.u32(s);
    Box co64("co64");  // the chunk right after the media data box's 16-byte header
    // The first add() wrote its bytes exactly here, so the single chunk starts at this offset.
    const std::uint64_t chunk = mdatStart_ + 16;
    co64.full(0, 0).u32(1).u32(static_cast<std::uint32_t>(chunk >> 32)).u32(static_cast<std::uint32_t>(chunk));
    Box stbl("stbl");
    stbl.child(stsd).child(stts).child(stss).child(stsc).child(stsz).child(co64);

    Box vmhd("vmhd");
    vmhd.full(0, 1).zeros(8);
    Box url("url ");
    url.full(0, 1);
    Box dref("dref");
    dref.full(0, 0).u32(1).child(url);
    Box dinf("dinf");
    dinf.child(dref);
    Box minf("minf");
    minf.child(vmhd).child(dinf).child(stbl);
    Box mdia("mdia");
    mdia.child(mdhd).child(hdlr).child(minf);
    Box trak("trak");
    trak.child(tkhd).child(mdia);
    Box moov("moov");
    moov.child(mvhd).child(trak);
    // moov follows the samples at the end of the file.
    put(moov.done());

    // The media data box's size: its header and the samples.
    const std::uint64_t mdatSize = 16 + written_;
    std::vector<std::uint8_t> size(8);
    // Big-endian, most significant byte first.
    for (int i = 0; i < 8; ++i) size[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mdatSize >> (56 - 8 * i));
    // Skips the size value 1 and the type to reach the 64-bit size field.
    if (std::fseek(file_, static_cast<long>(mdatStart_ + 8), SEEK_SET) != 0) throw IoError("cannot write " + path_ + ": seek failed");
    put(size);
    // file_ is cleared before fclose, so after a failed close the object counts as closed and the
    // destructor does not close the file again.
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) throw IoError("cannot write " + path_ + ": closing failed");
}

}  // namespace pel
