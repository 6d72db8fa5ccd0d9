#pragma once
// libx264, the H.264 encoder, loaded the first time a video is written: neither the window nor
// pelorin-cli loads it at start. The calls below are the ones the video writer makes, with
// libx264's own signatures.

#include <cstdint>

extern "C" {
#include <x264.h>
}

namespace pel {

struct X264Library {
    decltype(&::x264_param_default_preset) param_default_preset;
    decltype(&::x264_param_apply_profile) param_apply_profile;
    decltype(&::x264_picture_init) picture_init;
    decltype(&::x264_encoder_open) encoder_open;
    decltype(&::x264_encoder_headers) encoder_headers;
    decltype(&::x264_encoder_encode) encoder_encode;
    decltype(&::x264_encoder_delayed_frames) encoder_delayed_frames;
    decltype(&::x264_encoder_close) encoder_close;
};

// The loaded library, every entry set. Throws IoError when libx264 cannot be loaded.
const X264Library& x264();

}  // namespace pel
