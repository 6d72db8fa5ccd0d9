#include "anim/mp4_writer.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <opencv2/core.hpp>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "anim/temp_output.h"
#include "core/errors.h"

namespace pel {

namespace {
constexpr int kWaitMs = 120000;  // an encoder silent for two minutes is taken as hung
}

struct Mp4Writer::Impl {
    std::string path;
    cv::Size size, padded;
    QTemporaryDir dir;
    std::string encoded;
    QProcess proc;
    bool running = false;
    cv::Mat lumaScale;               // grey level -> luma 16..235
    std::vector<std::uint8_t> yuv;   // one frame as sent

    [[noreturn]] void fail(const std::string& what) {
        std::string err = proc.readAllStandardError().toStdString();
        stop();
        while (!err.empty() && (err.back() == '\n' || err.back() == '\r')) err.pop_back();
        throw IoError("cannot write " + path + ": " + what + (err.empty() ? "" : " (" + err + ")"));
    }
    void stop() {
        if (!running) return;
        running = false;
        proc.kill();
        proc.waitForFinished(kWaitMs);
    }
};

std::string Mp4Writer::encoderProgram() { return QStandardPaths::findExecutable("ffmpeg").toStdString(); }

Mp4Writer::Mp4Writer(const std::string& path, cv::Size frame_size, int fps) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    d.path = path;
    d.size = frame_size;
    d.padded = {frame_size.width + frame_size.width % 2, frame_size.height + frame_size.height % 2};
    d.lumaScale.create(1, 256, CV_8U);
    for (int v = 0; v < 256; ++v) d.lumaScale.at<std::uint8_t>(v) = cv::saturate_cast<std::uint8_t>(16 + v * 219.0 / 255.0);
    const std::string program = encoderProgram();
    if (program.empty()) throw IoError("cannot write " + path + ": no ffmpeg program to encode the video");
    if (!d.dir.isValid()) throw IoError("cannot write " + path + ": no temporary folder for the encoder");
    d.encoded = QDir(d.dir.path()).filePath("video.mp4").toStdString();
    const QString sizeText = QString("%1x%2").arg(d.padded.width).arg(d.padded.height);
    d.proc.setProgram(QString::fromStdString(program));
    d.proc.setArguments({"-nostats", "-hide_banner", "-loglevel", "error", "-y",
                         // raw 4:2:0 frames on standard input, already as the encoder takes them
                         "-f", "rawvideo", "-pix_fmt", "yuv420p", "-s", sizeText, "-framerate", QString::number(fps),
                         "-i", "pipe:0",
                         // H.264 tagged "avc1", 4:2:0 as every player expects, index at the front; the
                         // fastest preset: encoding a thousand-pixel frame then costs less than its PNG
                         "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-tag:v", "avc1",
                         "-movflags", "+faststart", "-f", "mp4", QString::fromStdString("file:" + d.encoded)});
    d.proc.setProcessChannelMode(QProcess::SeparateChannels);
    d.proc.setStandardOutputFile(QProcess::nullDevice());
    d.proc.start();  // standard error stays readable for the encoder's messages
    if (!d.proc.waitForStarted(kWaitMs)) throw IoError("cannot write " + path + ": ffmpeg does not start");
    d.running = true;
}

Mp4Writer::~Mp4Writer() { abort(); }

void Mp4Writer::add(const cv::Mat& grey8) {
    Impl& d = *impl_;
    CV_Assert(grey8.type() == CV_8UC1 && grey8.size() == d.size);
    if (!d.running) throw IoError("cannot write " + d.path + ": the encoder is stopped");
    cv::Mat frame = grey8;
    if (d.padded != d.size)
        cv::copyMakeBorder(grey8, frame, 0, d.padded.height - d.size.height, 0, d.padded.width - d.size.width,
                           cv::BORDER_REPLICATE);
    // The picture as video players read it: the grey levels as luma on the video scale, chroma
    // neutral (what the encoder's own grey conversion gives, without its cost).
    const int area = d.padded.area();
    d.yuv.resize(static_cast<std::size_t>(area + area / 2));
    cv::Mat luma(d.padded, CV_8U, d.yuv.data());
    cv::LUT(frame, d.lumaScale, luma);
    std::fill(d.yuv.begin() + area, d.yuv.end(), std::uint8_t{128});
    const char* data = reinterpret_cast<const char*>(d.yuv.data());
    qint64 left = static_cast<qint64>(d.yuv.size());
    while (left > 0) {
        const qint64 n = d.proc.write(data, left);
        if (n < 0) d.fail("the encoder stopped");
        data += n;
        left -= n;
    }
    while (d.proc.bytesToWrite() > 0)
        if (!d.proc.waitForBytesWritten(kWaitMs)) d.fail("the encoder stopped");
}

void Mp4Writer::finish() {
    Impl& d = *impl_;
    if (!d.running) throw IoError("cannot write " + d.path + ": the encoder is stopped");
    d.proc.closeWriteChannel();
    if (!d.proc.waitForFinished(kWaitMs)) d.fail("the encoder does not end");
    d.running = false;
    if (d.proc.exitStatus() != QProcess::NormalExit || d.proc.exitCode() != 0) {
        d.running = true;  // so that fail() reports the encoder's message
        d.fail("the encoder failed");
    }
    // The encoder's folder may lie on another file system: copy next to the target, then rename.
    TempOutput out(d.path);
    std::error_code ec;
    std::filesystem::copy_file(d.encoded, out.temp(), std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) throw IoError("cannot write " + d.path + ": " + ec.message());
    out.commit();
}

void Mp4Writer::abort() {
    if (impl_) impl_->stop();
}

}  // namespace pel
