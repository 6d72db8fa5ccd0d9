#include "anim/x264_library.h"

#include <string>

#include "core/errors.h"
#include "core/lazy_library.h"

namespace pel {

namespace {

#define PELORIN_STR2(x) #x
#define PELORIN_STR(x) PELORIN_STR2(x)

struct Loaded {
    X264Library calls{};
    std::string error;
};

Loaded load() {
    // The build the header describes: its structures are laid out for that one.
    LazyLibrary lib("the H.264 encoder (libx264 build " PELORIN_STR(X264_BUILD) ")", QStringLiteral("x264"),
                    QStringLiteral(PELORIN_STR(X264_BUILD)));
    Loaded l;
    X264Library& c = l.calls;
    lib.resolve(c.param_default_preset, "x264_param_default_preset");
    lib.resolve(c.param_apply_profile, "x264_param_apply_profile");
    lib.resolve(c.picture_init, "x264_picture_init");
    // x264_encoder_open carries the build number in its name, so that a mismatch cannot link.
    lib.resolve(c.encoder_open, "x264_encoder_open_" PELORIN_STR(X264_BUILD));
    lib.resolve(c.encoder_headers, "x264_encoder_headers");
    lib.resolve(c.encoder_encode, "x264_encoder_encode");
    lib.resolve(c.encoder_delayed_frames, "x264_encoder_delayed_frames");
    lib.resolve(c.encoder_close, "x264_encoder_close");
    l.error = lib.error();
    return l;
}

}  // namespace

const X264Library& x264() {
    static const Loaded loaded = load();
    if (!loaded.error.empty()) throw IoError(loaded.error);
    return loaded.calls;
}

}  // namespace pel
