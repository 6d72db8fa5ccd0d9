#include "anim/mp4_writer.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <cstdint>
#include <optional>
#include <vector>

#include "anim/mp4_file.h"
#include "core/temp_output.h"
#include "anim/x264_library.h"
#include "core/errors.h"

namespace pel {

struct Mp4Writer::Impl {
    std::string path;
    cv::Size size, padded;
    TempOutput out;
    std::optional<Mp4File> file;
    const X264Library* lib = nullptr;
    x264_t* encoder = nullptr;
    cv::Mat lumaScale;                  // grey level -> luma 16..235
    cv::Mat chromaScale;                // full-range chroma -> 16..240
    cv::Mat luma;                       // the padded frame's luma
    std::vector<std::uint8_t> chroma;   // neutral chroma, both planes
    std::int64_t pts = 0;

    explicit Impl(const std::string& p) : path(p), out(p) {}
    ~Impl() { close(); }
    void close() {
        if (encoder) lib->encoder_close(encoder);
        encoder = nullptr;
        file.reset();
    }
    [[noreturn]] void fail(const std::string& what) {
        close();
        out.discard();
        throw IoError("cannot write " + path + ": " + what);
    }
    // Writes what the encoder gave for one picture.
    void put(x264_nal_t* nals, int count, int bytes, const x264_picture_t& picture) {
        if (bytes < 0) fail("the H.264 encoder failed");
        if (bytes == 0 || count <= 0) return;
        // The payloads of one picture lie one after the other, each with its 4-byte size.
        file->add(nals[0].p_payload, static_cast<std::size_t>(bytes), picture.b_keyframe != 0);
    }
};

std::string Mp4Writer::unavailable() {
    try {
        x264();
        return {};
    } catch (const IoError& e) {
        return e.what();
    }
}

Mp4Writer::Mp4Writer(const std::string& path, cv::Size frame_size, int fps, double crf)
    : impl_(std::make_unique<Impl>(path)) {
    Impl& d = *impl_;
    d.lib = &x264();
    d.size = frame_size;
    d.padded = {frame_size.width + frame_size.width % 2, frame_size.height + frame_size.height % 2};

    x264_param_t p;
    // The fastest preset: a thousand-pixel grey frame then costs a few milliseconds.
    if (d.lib->param_default_preset(&p, "ultrafast", nullptr) < 0) d.fail("no H.264 preset");
    p.i_log_level = X264_LOG_NONE;
    // One thread: the frames are made on every core meanwhile, and x264's frame threads would only
    // add their hand-overs (the same stream, a sixth more work).
    p.i_threads = 1;
    p.i_width = d.padded.width;
    p.i_height = d.padded.height;
    p.i_csp = X264_CSP_I420;
    p.i_fps_num = static_cast<std::uint32_t>(fps);
    p.i_fps_den = 1;
    p.i_timebase_num = 1;
    p.i_timebase_den = static_cast<std::uint32_t>(fps);
    p.b_vfr_input = 0;
    p.i_bframe = 0;            // decoding order = display order: no composition offsets
    p.b_annexb = 0;            // 4-byte sizes before each unit, as the MP4 stores them
    p.b_repeat_headers = 0;    // the parameter sets go to the container's sample description
    p.vui.b_fullrange = 0;
    p.rc.i_rc_method = X264_RC_CRF;
    p.rc.f_rf_constant = static_cast<float>(std::clamp(crf, 0.0, 51.0));
    // A rate factor of 0 is lossless, which only the High 4:4:4 Predictive profile allows (4:2:0
    // samples included); every other quality plays as High.
    if (d.lib->param_apply_profile(&p, p.rc.f_rf_constant == 0 ? "high444" : "high") < 0) d.fail("no H.264 profile");
    d.encoder = d.lib->encoder_open(&p);
    if (!d.encoder) d.fail("the H.264 encoder does not start");

    x264_nal_t* nals = nullptr;
    int count = 0;
    if (d.lib->encoder_headers(d.encoder, &nals, &count) < 0) d.fail("no H.264 headers");
    std::vector<std::uint8_t> sps, pps;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint8_t> unit(nals[i].p_payload + 4, nals[i].p_payload + nals[i].i_payload);
        if (nals[i].i_type == NAL_SPS) sps = std::move(unit);
        if (nals[i].i_type == NAL_PPS) pps = std::move(unit);
    }
    d.file.emplace(d.out.temp(), d.padded.width, d.padded.height, fps, std::move(sps), std::move(pps));

    d.lumaScale.create(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        d.lumaScale.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(16 + v * 219.0 / 255.0);
    d.luma.create(d.padded, CV_8U);
    d.chroma.assign(static_cast<std::size_t>(d.padded.area() / 2), 128);
    d.chromaScale.create(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v)
        d.chromaScale.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(128 + (v - 128) * 224.0 / 255.0);
}

Mp4Writer::~Mp4Writer() { abort(); }

void Mp4Writer::add(const cv::Mat& frame8) {
    Impl& d = *impl_;
    CV_Assert((frame8.type() == CV_8UC1 || frame8.type() == CV_8UC3) && frame8.size() == d.size);
    if (!d.encoder) throw IoError("cannot write " + d.path + ": the encoder is stopped");
    cv::Mat frame = frame8;
    if (d.padded != d.size)
        cv::copyMakeBorder(frame8, frame, 0, d.padded.height - d.size.height, 0, d.padded.width - d.size.width,
                           cv::BORDER_REPLICATE);
    if (frame.channels() == 3) {
        // Y, then U and V at half resolution (planar 4:2:0), brought to the video scale.
        cv::Mat yuv;
        cv::cvtColor(frame, yuv, cv::COLOR_BGR2YUV_I420);
        const int area = d.padded.area();
        cv::LUT(yuv.rowRange(0, d.padded.height), d.lumaScale, d.luma);
        cv::Mat uv(1, area / 2, CV_8U, yuv.data + area), scaled(1, area / 2, CV_8U, d.chroma.data());
        cv::LUT(uv, d.chromaScale, scaled);
    } else {
        // The grey levels as luma on the video scale, chroma neutral.
        cv::LUT(frame, d.lumaScale, d.luma);
    }

    x264_picture_t in, out;
    d.lib->picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    in.img.plane[0] = d.luma.data;
    in.img.i_stride[0] = static_cast<int>(d.luma.step);
    in.img.plane[1] = d.chroma.data();
    in.img.plane[2] = d.chroma.data() + d.chroma.size() / 2;
    in.img.i_stride[1] = in.img.i_stride[2] = d.padded.width / 2;
    in.i_pts = d.pts++;
    x264_nal_t* nals = nullptr;
    int count = 0;
    const int bytes = d.lib->encoder_encode(d.encoder, &nals, &count, &in, &out);
    d.put(nals, count, bytes, out);
}

void Mp4Writer::finish() {
    Impl& d = *impl_;
    if (!d.encoder) throw IoError("cannot write " + d.path + ": the encoder is stopped");
    // The pictures the encoder still holds.
    while (d.lib->encoder_delayed_frames(d.encoder) > 0) {
        x264_picture_t out;
        x264_nal_t* nals = nullptr;
        int count = 0;
        const int bytes = d.lib->encoder_encode(d.encoder, &nals, &count, nullptr, &out);
        d.put(nals, count, bytes, out);
    }
    d.lib->encoder_close(d.encoder);
    d.encoder = nullptr;
    try {
        d.file->finish();
    } catch (const IoError& e) {
        d.close();
        d.out.discard();
        throw;
    }
    d.file.reset();
    d.out.commit();
}

void Mp4Writer::abort() {
    if (!impl_) return;
    impl_->close();
    impl_->out.discard();
}

}  // namespace pel
