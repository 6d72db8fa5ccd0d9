#include "anim/x264_library.h"

#include <QLibrary>
#include <string>

#include "core/errors.h"

namespace pel {

namespace {

#define PELORIN_STR2(x) #x
#define PELORIN_STR(x) PELORIN_STR2(x)

struct Loaded {
    X264Library calls{};
    std::string error;
};

template <class F>
void resolve(QLibrary& lib, F& entry, const char* name, std::string& error) {
    entry = reinterpret_cast<F>(lib.resolve(name));
    if (!entry && error.empty()) error = std::string("libx264 lacks ") + name;
}

Loaded load() {
    Loaded l;
    // The build the header describes: its structures are laid out for that one. Never unloaded.
    QLibrary lib(QStringLiteral("x264"), QStringLiteral(PELORIN_STR(X264_BUILD)));
    if (!lib.load()) {
        l.error = "cannot load the H.264 encoder (libx264 build " PELORIN_STR(X264_BUILD) "): " +
                  lib.errorString().toStdString();
        return l;
    }
    X264Library& c = l.calls;
    std::string& e = l.error;
    resolve(lib, c.param_default_preset, "x264_param_default_preset", e);
    resolve(lib, c.param_apply_profile, "x264_param_apply_profile", e);
    resolve(lib, c.picture_init, "x264_picture_init", e);
    // x264_encoder_open carries the build number in its name, so that a mismatch cannot link.
    resolve(lib, c.encoder_open, "x264_encoder_open_" PELORIN_STR(X264_BUILD), e);
    resolve(lib, c.encoder_headers, "x264_encoder_headers", e);
    resolve(lib, c.encoder_encode, "x264_encoder_encode", e);
    resolve(lib, c.encoder_delayed_frames, "x264_encoder_delayed_frames", e);
    resolve(lib, c.encoder_close, "x264_encoder_close", e);
    return l;
}

}  // namespace

const X264Library& x264() {
    static const Loaded loaded = load();
    if (!loaded.error.empty()) throw IoError(loaded.error);
    return loaded.calls;
}

}  // namespace pel
