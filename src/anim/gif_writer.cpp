#include "anim/gif_writer.h"

#include <fcntl.h>
#include <unistd.h>
#include <gif_lib.h>

#include <vector>

#include "anim/temp_output.h"
#include "core/errors.h"

namespace pel {

struct GifWriter::Impl {
    TempOutput out;
    GifFileType* gif = nullptr;
    int width = 0, height = 0;
    GraphicsControlBlock gcb{};

    explicit Impl(const std::string& path) : out(path) {}
    void fail(const std::string& what, int code) {
        close();
        out.discard();
        throw IoError("cannot write " + out.target() + ": " + what + " (" + (GifErrorString(code) ? GifErrorString(code) : "?") + ")");
    }
    int close() {
        int err = 0;
        if (gif && EGifCloseFile(gif, &err) != GIF_OK) {
            gif = nullptr;
            return err ? err : E_GIF_ERR_CLOSE_FAILED;
        }
        gif = nullptr;
        return 0;
    }
};

GifWriter::GifWriter(const std::string& path, int width, int height, int delay_ms)
    : impl_(std::make_unique<Impl>(path)) {
    Impl& d = *impl_;
    d.width = width;
    d.height = height;
    int err = 0;
    // Opened here rather than by giflib, which would make the file readable by its owner only.
    const int fd = ::open(d.out.temp().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) d.fail("cannot create the file", E_GIF_ERR_OPEN_FAILED);
    d.gif = EGifOpenFileHandle(fd, &err);  // fd is closed with the GIF from here on
    if (!d.gif) {
        ::close(fd);
        d.fail("cannot create the file", err);
    }
    EGifSetGifVersion(d.gif, true);  // GIF89a: frame delays and the loop block

    std::vector<GifColorType> grey(256);
    for (int i = 0; i < 256; ++i) grey[i] = {static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(i)};
    ColorMapObject* palette = GifMakeMapObject(256, grey.data());
    if (!palette) d.fail("no memory for the palette", E_GIF_ERR_NOT_ENOUGH_MEM);
    const int rc = EGifPutScreenDesc(d.gif, width, height, 8, 0, palette);
    GifFreeMapObject(palette);
    if (rc != GIF_OK) d.fail("screen descriptor", d.gif->Error);

    // The NETSCAPE2.0 application block: loop count 0, play forever.
    static const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(d.gif, APPLICATION_EXT_FUNC_CODE) != GIF_OK ||
        EGifPutExtensionBlock(d.gif, sizeof app, app) != GIF_OK ||
        EGifPutExtensionBlock(d.gif, sizeof loop, loop) != GIF_OK || EGifPutExtensionTrailer(d.gif) != GIF_OK)
        d.fail("loop block", d.gif->Error);

    d.gcb.DisposalMode = DISPOSE_DO_NOT;
    d.gcb.UserInputFlag = false;
    d.gcb.DelayTime = delay_ms / 10;  // hundredths of a second
    d.gcb.TransparentColor = NO_TRANSPARENT_COLOR;
}

GifWriter::~GifWriter() { abort(); }

void GifWriter::add(const cv::Mat& grey8) {
    Impl& d = *impl_;
    if (!d.gif) throw IoError("cannot write " + d.out.target() + ": the file is closed");
    CV_Assert(grey8.type() == CV_8UC1 && grey8.cols == d.width && grey8.rows == d.height);
    GifByteType ext[4];
    EGifGCBToExtension(&d.gcb, ext);
    if (EGifPutExtension(d.gif, GRAPHICS_EXT_FUNC_CODE, sizeof ext, ext) != GIF_OK) d.fail("frame delay", d.gif->Error);
    if (EGifPutImageDesc(d.gif, 0, 0, d.width, d.height, false, nullptr) != GIF_OK) d.fail("frame", d.gif->Error);
    for (int y = 0; y < d.height; ++y)
        if (EGifPutLine(d.gif, const_cast<GifByteType*>(grey8.ptr<GifByteType>(y)), d.width) != GIF_OK)
            d.fail("frame", d.gif->Error);
}

void GifWriter::finish() {
    Impl& d = *impl_;
    if (const int err = d.close()) d.fail("closing", err);
    d.out.commit();
}

void GifWriter::abort() {
    if (!impl_) return;
    impl_->close();
    impl_->out.discard();
}

}  // namespace pel
