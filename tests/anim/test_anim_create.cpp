#include <gif_lib.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <map>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "anim/anim_create.h"
#include "anim/anim_frames.h"
#include "anim/gif_writer.h"
#include "anim_fixtures.h"
#include "common/print_capture.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/stop.h"
#include "demo/demo_data.h"

namespace {

namespace fs = std::filesystem;
using pel::testing::PrintCapture;
using pel::testing::TempDir;

// The first video stream of a file as Debian's ffprobe reads it, frames counted by decoding.
std::map<std::string, std::string> probe(const std::string& file) {
    const QString ffprobe = QStandardPaths::findExecutable("ffprobe");
    EXPECT_FALSE(ffprobe.isEmpty()) << "ffprobe is installed by scripts/deps";
    QProcess p;
    p.start(ffprobe, {"-v", "error", "-select_streams", "v:0", "-count_frames", "-show_entries",
                      "stream=codec_name,codec_tag_string,nb_read_frames,r_frame_rate,width,height,pix_fmt", "-of",
                      "default=noprint_wrappers=1", QString::fromStdString(file)});
    EXPECT_TRUE(p.waitForFinished(60000));
    std::map<std::string, std::string> out;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const auto eq = line.indexOf('=');
        if (eq > 0) out[line.left(eq).toStdString()] = line.mid(eq + 1).trimmed().toStdString();
    }
    return out;
}

struct GifInfo {
    int frames = -1, width = 0, height = 0;
    std::vector<int> delays;  // hundredths of a second
    int loops = -1;           // NETSCAPE2.0 loop count, 0 = forever
    std::vector<std::uint8_t> firstRowOfFrame1;
    bool colourful = false;  // some pixel of frame 1 is not grey
};

GifInfo readGif(const std::string& file) {
    GifInfo info;
    int err = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &err);
    if (!gif) return info;
    if (DGifSlurp(gif) == GIF_OK) {
        info.frames = gif->ImageCount;
        info.width = gif->SWidth;
        info.height = gif->SHeight;
        for (int i = 0; i < gif->ImageCount; ++i) {
            GraphicsControlBlock gcb;
            info.delays.push_back(DGifSavedExtensionToGCB(gif, i, &gcb) == GIF_OK ? gcb.DelayTime : -1);
        }
        const SavedImage& first = gif->SavedImages[0];
        for (int b = 0; b + 1 < first.ExtensionBlockCount; ++b) {
            const ExtensionBlock& e = first.ExtensionBlocks[b];
            if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
                std::string(reinterpret_cast<char*>(e.Bytes), 11) == "NETSCAPE2.0") {
                const ExtensionBlock& sub = first.ExtensionBlocks[b + 1];
                if (sub.ByteCount == 3 && sub.Bytes[0] == 1) info.loops = sub.Bytes[1] | (sub.Bytes[2] << 8);
            }
        }
        if (gif->ImageCount > 1) {
            const SavedImage& f1 = gif->SavedImages[1];
            const ColorMapObject* map = f1.ImageDesc.ColorMap ? f1.ImageDesc.ColorMap : gif->SColorMap;
            for (int x = 0; x < f1.ImageDesc.Width; ++x) info.firstRowOfFrame1.push_back(map->Colors[f1.RasterBits[x]].Red);
            for (int i = 0; i < f1.ImageDesc.Width * f1.ImageDesc.Height; ++i) {
                const GifColorType c = map->Colors[f1.RasterBits[i]];
                if (c.Red != c.Green || c.Green != c.Blue) info.colourful = true;
            }
        }
    }
    DGifCloseFile(gif, &err);
    return info;
}

std::vector<std::string> hiddenFiles(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string()[0] == '.') out.push_back(e.path().string());
    return out;
}

struct VideoCase {
    int fps;
    int delay;  // GIF frame duration, hundredths of a second: 1000 / fps ms, truncated
};

class AnimVideo : public ::testing::TestWithParam<VideoCase> {};

TEST_P(AnimVideo, FramesMp4AndGif) {
    const VideoCase c = GetParam();
    TempDir dir;
    // Ten undated images of an odd size, thirty frames: frame 1 at 3 s is 0.7 x image 0 + 0.3 x image 1.
    const auto files = pel::testing::writeSeries(dir, 10, 15, 9);
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"30", std::to_string(c.fps), false});
    ASSERT_TRUE(timing.ready());
    pel::AnimOptions opt;
    opt.workingDir = dir.path().string();
    opt.baseName = "film";
    int maximum = 0, last = 0;
    const auto res = pel::anim_create(timing, opt, [&](int done, int total) {
        EXPECT_GE(done, last);  // it only goes forward
        last = done;
        maximum = total;
    });
    ASSERT_EQ(res.status, pel::AnimResult::Status::Done) << out.text();
    EXPECT_EQ(maximum, 60);
    EXPECT_EQ(last, 60);
    EXPECT_TRUE(out.has("10 fichiers"));
    EXPECT_TRUE(out.has("Datations :  [0, 10, 20, 30, 40, 50, 60, 70, 80, 90]")) << out.text();
    EXPECT_TRUE(out.has("30 trames"));
    EXPECT_TRUE(out.has("Animation :  " + dir.file("film.mp4")));

    ASSERT_EQ(res.frames.size(), 30u);
    EXPECT_EQ(res.frames[29], dir.file("fr29.png"));
    const cv::Mat fr1 = pel::read_image(dir.file("fr1.png"));
    ASSERT_EQ(fr1.type(), CV_16UC1);
    for (int x = 0; x < 15; ++x) EXPECT_EQ(fr1.at<std::uint16_t>(4, x), 1150 + x) << x;  // 700 + 450 + x
    // Frame 10 falls on image 3 exactly.
    EXPECT_EQ(cv::norm(pel::read_image(dir.file("fr10.png")), pel::testing::rampImage(15, 9, 2500), cv::NORM_INF), 0);

    const auto p = probe(res.mp4);
    EXPECT_EQ(p.at("codec_name"), "h264");
    EXPECT_EQ(p.at("codec_tag_string"), "avc1");
    EXPECT_EQ(p.at("nb_read_frames"), "30");
    EXPECT_EQ(p.at("r_frame_rate"), std::to_string(c.fps) + "/1");
    EXPECT_EQ(p.at("width"), "16");  // 15 x 9 made even
    EXPECT_EQ(p.at("height"), "10");
    EXPECT_EQ(p.at("pix_fmt"), "yuv420p");

    const GifInfo gif = readGif(res.gif);
    EXPECT_EQ(gif.frames, 30);
    EXPECT_EQ(gif.width, 15);
    EXPECT_EQ(gif.height, 9);
    EXPECT_EQ(gif.delays, std::vector<int>(30, c.delay));
    EXPECT_EQ(gif.loops, 0);
    ASSERT_EQ(gif.firstRowOfFrame1.size(), 15u);
    EXPECT_EQ(gif.firstRowOfFrame1[0], 1150 >> 8);
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Anim, AnimVideo, ::testing::Values(VideoCase{4, 25}, VideoCase{3, 33}),
                         [](const auto& tp) { return "fps" + std::to_string(tp.param.fps); });

TEST(AnimCreate, EightBitSeriesFillsTheSixteenBitRange) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        files.push_back(dir.file("_e" + std::to_string(i) + "_disk.png"));
        pel::write_image(files.back(), cv::Mat(6, 8, CV_8UC1, cv::Scalar(200 + i)));
    }
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"3", "2", false});
    pel::AnimOptions opt{dir.path().string(), "e", 1.0, {}};
    ASSERT_EQ(pel::anim_create(timing, opt).status, pel::AnimResult::Status::Done) << out.text();
    EXPECT_EQ(pel::read_image(dir.file("fr0.png")).at<std::uint16_t>(0, 0), 200 * 257);
    EXPECT_EQ(readGif(dir.file("e.gif")).firstRowOfFrame1.at(0), 201);  // not a black video
}

TEST(AnimCreate, ImagesOfAnotherSizeAreNamedAndNothingIsWritten) {
    TempDir dir;
    auto files = pel::testing::writeSeries(dir, 3);
    pel::write_image(files[2], pel::testing::rampImage(9, 6, 10));
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"6", "2", false});
    const auto res = pel::anim_create(timing, {dir.path().string(), "film", 1.0, {}});
    EXPECT_EQ(res.status, pel::AnimResult::Status::Failed);
    EXPECT_NE(res.error.find(files[2]), std::string::npos) << res.error;
    EXPECT_TRUE(out.contains(files[2]));
    EXPECT_FALSE(fs::exists(dir.file("fr0.png")));
    EXPECT_FALSE(fs::exists(dir.file("film.mp4")));

    // One colour image among grey ones: named, nothing written either.
    files = pel::testing::writeSeries(dir, 3);
    cv::Mat colour(6, 8, CV_16UC3, cv::Scalar(100, 2000, 30000));
    pel::write_image(files[1], colour);
    out.clear();
    const auto mixed = pel::anim_time_sample_validate(files, {"6", "2", false});
    EXPECT_EQ(pel::anim_create(mixed, {dir.path().string(), "film", 1.0, {}}).status,
              pel::AnimResult::Status::Failed);
    EXPECT_TRUE(out.contains(files[1] + " : image en couleur dans une série en gris")) << out.text();
    EXPECT_FALSE(fs::exists(dir.file("fr0.png")));
}

// A colour series (colourised H-alpha) stays in colour: colour frames, a colour MP4, a GIF whose
// palette is not grey. A longer earlier film's frames are removed.
TEST(AnimCreate, ColourSeriesMakesColourFramesAndVideos) {
    TempDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < 4; ++i) {
        cv::Mat img(40, 48, CV_8UC3);
        for (int y = 0; y < img.rows; ++y)
            for (int x = 0; x < img.cols; ++x) img.at<cv::Vec3b>(y, x) = cv::Vec3b(20 + i, 80 + x, 200 - y);  // B, G, R
        files.push_back(dir.file("_c" + std::to_string(i) + "_disk.png"));
        pel::write_image(files.back(), img);
    }
    for (int k = 0; k < 12; ++k) pel::write_image(dir.file("fr" + std::to_string(k) + ".png"), cv::Mat(2, 2, CV_8UC1));
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"6", "5", false});
    const auto res = pel::anim_create(timing, {dir.path().string(), "c", 1.0, {}});
    ASSERT_EQ(res.status, pel::AnimResult::Status::Done) << out.text();
    const cv::Mat fr0 = pel::read_image(dir.file("fr0.png"));
    ASSERT_EQ(fr0.type(), CV_16UC3);
    using Px = cv::Vec<std::uint16_t, 3>;
    EXPECT_EQ(fr0.at<Px>(5, 10), Px(20 * 257, 90 * 257, 195 * 257));
    EXPECT_TRUE(fs::exists(dir.file("fr5.png")));
    EXPECT_FALSE(fs::exists(dir.file("fr6.png")));  // the earlier film's frames are gone
    EXPECT_EQ(probe(res.mp4).at("pix_fmt"), "yuv420p");
    // The decoded video keeps the colour: red well above blue.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty());
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-i", QString::fromStdString(res.mp4), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                     "rgb24", "-"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray rgb = p.readAllStandardOutput();
    ASSERT_EQ(rgb.size(), 48 * 40 * 3);
    const int at = (5 * 48 + 10) * 3;
    EXPECT_NEAR(static_cast<unsigned char>(rgb[at]), 195, 12);
    EXPECT_NEAR(static_cast<unsigned char>(rgb[at + 2]), 20, 12);
    const GifInfo gif = readGif(res.gif);
    EXPECT_EQ(gif.frames, 6);
    EXPECT_TRUE(gif.colourful);
}

TEST(AnimCreate, AStopLeavesNoVideoAndKeepsTheEarlierOne) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 10, 64, 48);
    std::ofstream(dir.file("film.mp4")) << "earlier video";
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"30", "5", false});
    std::stop_source stop;
    pel::AnimOptions opt{dir.path().string(), "film", 1.0, {}};
    // Asked once the first frames are made.
    const auto stopAfterFrames = [&](int done, int) {
        if (done > 0) stop.request_stop();
    };
    EXPECT_THROW(pel::anim_create(timing, opt, stopAfterFrames, stop.get_token()), pel::Stopped);
    int left = 0;
    while (fs::exists(dir.file("fr" + std::to_string(left) + ".png"))) ++left;
    EXPECT_GT(left, 0);
    EXPECT_LT(left, 30);
    EXPECT_TRUE(out.has("Trames laissées : fr0.png .. fr" + std::to_string(left - 1) + ".png (" + std::to_string(left) + ") " +
                        dir.path().string()))
        << out.text();
    EXPECT_FALSE(fs::exists(dir.file("film.gif")));
    std::ifstream in(dir.file("film.mp4"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "earlier video");
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
    EXPECT_FALSE(out.contains("Animation :"));
}

// An image that is damaged past its first rows is found only when the frames reach it: the
// creation names it and ends, the frames before it stay, no video is written.
TEST(AnimCreate, AnImageDamagedPastItsFirstRowsEndsTheCreation) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 6, 64, 400);
    {
        std::fstream f(files[4], std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(0, std::ios::end);
        const auto size = static_cast<std::streamoff>(f.tellg());
        f.seekp(size * 3 / 4);
        f.put('\x5a');
    }
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"12", "4", false});
    const auto res = pel::anim_create(timing, {dir.path().string(), "film", 1.0, {}});
    EXPECT_EQ(res.status, pel::AnimResult::Status::Failed);
    EXPECT_TRUE(out.contains("Image illisible ou de taille différente de la première : " + files[4])) << out.text();
    EXPECT_TRUE(fs::exists(dir.file("fr0.png")));
    EXPECT_FALSE(fs::exists(dir.file("fr11.png")));
    EXPECT_FALSE(fs::exists(dir.file("film.mp4")));
    EXPECT_FALSE(fs::exists(dir.file("film.gif")));
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}

// A video that cannot be written (write-protected) still gets every frame file made; then its
// line ends the creation, and neither video is written.
TEST(AnimCreate, AWriteProtectedVideoStillGetsItsFrames) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 4, 32, 24);
    std::ofstream(dir.file("film.mp4")) << "earlier video";
    fs::permissions(dir.file("film.mp4"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"9", "3", false});
    const auto res = pel::anim_create(timing, {dir.path().string(), "film", 1.0, {}});
    EXPECT_EQ(res.status, pel::AnimResult::Status::Failed);
    EXPECT_TRUE(out.contains("film.mp4")) << out.text();
    EXPECT_EQ(res.frames.size(), 9u);
    EXPECT_TRUE(fs::exists(dir.file("fr8.png")));
    EXPECT_FALSE(fs::exists(dir.file("film.gif")));
    EXPECT_FALSE(out.contains("Animation :"));
    EXPECT_TRUE(hiddenFiles(dir.path()).empty());
}

TEST(AnimCreate, ScaleField) {
    struct Case { std::string text; double value; std::string shown; bool message; };
    const Case cases[] = {{"0.5", 0.5, "0.5", false}, {"2", 2, "2", false}, {"0,5", 1, "1", true}, {"", 1, "1", true}};
    for (auto c : cases) {
        PrintCapture out;
        std::string text = c.text;
        EXPECT_EQ(pel::anim_parse_scale(text), c.value) << c.text;
        EXPECT_EQ(text, c.shown);
        EXPECT_EQ(out.has("facteur d'échelle : doit être une valeur numérique"), c.message) << c.text;
    }
}

TEST(AnimDemo, TheDemoSeriesIsDatedByItsLogs) {
    TempDir dir;
    PrintCapture out;
    pel::demo::write_anim_demo(dir.path().string());
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir.path() / "anim"))
        if (e.path().string().ends_with("_disk.png")) files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::reverse(files.begin(), files.end());  // dating puts them back in time order
    ASSERT_EQ(files.size(), 10u);
    const auto t = pel::anim_time_sample_validate(files, {"20", "4", true});
    EXPECT_TRUE(t.dated);
    EXPECT_EQ(t.d_sec, (std::vector<std::int64_t>{0, 180, 420, 600, 840, 1140, 1380, 1680, 1980, 2400}));
    EXPECT_DOUBLE_EQ(t.echt, 120);
    // The surface turns: consecutive images differ.
    EXPECT_GT(cv::norm(pel::read_image(t.files[0]), pel::read_image(t.files[1]), cv::NORM_L1), 0);
}

}  // namespace

namespace {

// A series of one textured field, image i moved by i x (1.25, -0.75) pixels: the field is made
// four times finer and each image averaged down from it, so the moves are exact.
std::vector<std::string> shiftedSeries(const TempDir& dir, int n) {
    cv::Mat fine(4 * 140, 4 * 160, CV_32F);
    cv::RNG rng(12);
    rng.fill(fine, cv::RNG::NORMAL, 0, 1);
    cv::GaussianBlur(fine, fine, {0, 0}, 8);
    cv::normalize(fine, fine, 10000, 50000, cv::NORM_MINMAX);
    std::vector<std::string> files;
    for (int i = 0; i < n; ++i) {
        const cv::Rect window(40 - 5 * i, 40 + 3 * i, 4 * 120, 4 * 100);  // 5 and 3 fine pixels a step
        cv::Mat img;
        cv::resize(fine(window), img, {120, 100}, 0, 0, cv::INTER_AREA);
        img.convertTo(img, CV_16U);
        files.push_back(dir.file("_r" + std::to_string(i) + "_disk.png"));
        pel::write_image(files.back(), img);
    }
    return files;
}

}  // namespace

// Registration: each image of a series moved by known amounts is measured and put back.
TEST(AnimCreate, RegistrationPutsShiftedImagesBack) {
    TempDir dir;
    const auto files = shiftedSeries(dir, 4);
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"4", "2", false});
    pel::AnimOptions opt{dir.path().string(), "r", 1.0, {}};
    opt.registration = true;
    const auto res = pel::anim_create(timing, opt);
    ASSERT_EQ(res.status, pel::AnimResult::Status::Done) << out.text();
    ASSERT_EQ(res.shifts.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // Image i shows the field moved by (1.25 i, -0.75 i): moved back by the opposite.
        EXPECT_NEAR(res.shifts[i].x, -1.25 * i, 0.2) << i;
        EXPECT_NEAR(res.shifts[i].y, 0.75 * i, 0.2) << i;
    }
    EXPECT_TRUE(out.contains("Recalage : _r3_disk.png")) << out.text();
    // The frames now agree: the last one on the first, away from the borders the moves fill in.
    cv::Mat f0, f3;
    pel::read_image(dir.file("fr0.png")).convertTo(f0, CV_64F);
    pel::read_image(dir.file("fr3.png")).convertTo(f3, CV_64F);
    const cv::Rect inner(8, 8, 104, 84);
    const cv::Point2d left = cv::phaseCorrelate(f0(inner).clone(), f3(inner).clone());
    EXPECT_LT(std::hypot(left.x, left.y), 0.2) << left;
}

// A dated series with the stamp: each frame carries its UTC time in its lower left corner.
TEST(AnimCreate, StampWritesEachFramesTimeInItsCorner) {
    TempDir dir;
    const auto files = pel::testing::writeSeries(dir, 3, 200, 120);
    for (int i = 0; i < 3; ++i) pel::testing::writeLogFor(files[i], 60 * i);
    EXPECT_EQ(pel::utc_stamp(pel::anim_time_sample_validate(files, {"3", "1", true}).start, 61.5),
              "2026-06-14 14:01:01 UTC");
    PrintCapture out;
    const auto timing = pel::anim_time_sample_validate(files, {"6", "2", true});
    pel::AnimOptions opt{dir.path().string(), "s", 1.0, {}};
    opt.stamp = true;
    ASSERT_EQ(pel::anim_create(timing, opt).status, pel::AnimResult::Status::Done) << out.text();
    const cv::Mat f0 = pel::read_image(dir.file("fr0.png"));
    const cv::Mat corner = f0(cv::Rect(0, 100, 100, 20)), top = f0(cv::Rect(0, 0, 100, 20));
    double hi = 0;
    cv::minMaxLoc(corner, nullptr, &hi);
    EXPECT_EQ(hi, 65535);  // the white text on its dark band
    EXPECT_LT(cv::countNonZero(corner == 0), int(corner.total()));
    EXPECT_GT(cv::countNonZero(corner == 0), 0);
    EXPECT_EQ(cv::countNonZero(top == 65535), 0);  // the rest of the frame untouched
}

// A FITS series without logs is dated by DATE-OBS; a log beside an image wins over its header.
// The stamp then shows those times, and the frames are upright as the pictures are.
TEST(AnimCreate, FitsSeriesIsDatedByDateObsOrItsLog) {
    TempDir dir;
    const char* dates[] = {"2026-06-14T14:00:00.500", "2026-06-14T14:01:00", "2026-06-14T14:02:30.250"};
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i) {
        cv::Mat img = pel::testing::rampImage(200, 120, 1000 + 500 * i);
        img.row(0).setTo(60000);  // the top row of the picture
        cv::Mat stored;
        cv::flip(img, stored, 0);  // FITS keeps the bottom row first
        pel::FitsHeader hdr;
        hdr.setText("DATE-OBS", dates[i]);
        files.push_back(dir.file("_f" + std::to_string(i) + "_recon.fits"));
        pel::save_fits_image(files.back(), stored, hdr);
    }
    PrintCapture out;
    auto timing = pel::anim_time_sample_validate(files, {"3", "1", true});
    ASSERT_TRUE(timing.dated) << out.text();
    EXPECT_EQ(timing.d_sec, (std::vector<std::int64_t>{0, 60, 150}));
    EXPECT_EQ(pel::utc_stamp(timing.start, 0), "2026-06-14 14:00:00 UTC");

    // The log of the second scan says 14:03:00: the series is put in that order.
    pel::testing::writeLogFor(files[1], 180);
    timing = pel::anim_time_sample_validate(files, {"6", "2", true});
    ASSERT_TRUE(timing.dated) << out.text();
    EXPECT_EQ(timing.d_sec, (std::vector<std::int64_t>{0, 150, 180}));
    EXPECT_EQ(pel::short_name(timing.files[2]), "_f1_recon.fits");

    pel::AnimOptions opt{dir.path().string(), "f", 1.0, {}};
    opt.stamp = true;
    ASSERT_EQ(pel::anim_create(timing, opt).status, pel::AnimResult::Status::Done) << out.text();
    const cv::Mat f0 = pel::read_image(dir.file("fr0.png"));
    EXPECT_EQ(f0.at<std::uint16_t>(0, 100), 60000);  // upright
    double hi = 0;
    cv::minMaxLoc(f0(cv::Rect(0, 100, 100, 20)), nullptr, &hi);
    EXPECT_EQ(hi, 65535);  // the stamp
}

// Every pixel of a GIF comes back as written: noise (the code table fills and is cleared over and
// over), a smooth ramp (long strings), a colour frame with its own palette.
TEST(GifWriter, FramesDecodeToThePixelsWritten) {
    TempDir dir;
    cv::Mat noise(203, 301, CV_8UC1), ramp(203, 301, CV_8UC1), colour(203, 301, CV_8UC3);
    cv::randu(noise, 0, 256);
    for (int y = 0; y < ramp.rows; ++y)
        for (int x = 0; x < ramp.cols; ++x) ramp.at<std::uint8_t>(y, x) = static_cast<std::uint8_t>((x / 7 + y / 5) % 256);
    colour.setTo(cv::Scalar(8 * 3 + 4, 8 * 10 + 4, 8 * 20 + 4));  // the middle of a palette bin
    colour(cv::Rect(0, 0, 100, 50)).setTo(cv::Scalar(4, 8 * 31 + 4, 8 * 2 + 4));
    const std::string path = dir.file("t.gif");
    {
        pel::GifWriter gif(path, 301, 203, 100);
        gif.add(noise);
        gif.add(pel::GifWriter::encode(ramp, 100));
        gif.add(colour);
        gif.finish();
    }
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(DGifSlurp(g), GIF_OK);
    ASSERT_EQ(g->ImageCount, 3);
    for (int f = 0; f < 2; ++f) {
        const cv::Mat& want = f == 0 ? noise : ramp;
        const cv::Mat got(203, 301, CV_8UC1, g->SavedImages[f].RasterBits);
        EXPECT_EQ(cv::norm(got, want, cv::NORM_INF), 0) << f;
    }
    const SavedImage& c = g->SavedImages[2];
    ASSERT_NE(c.ImageDesc.ColorMap, nullptr);
    for (const cv::Point at : {cv::Point(10, 10), cv::Point(200, 150)}) {
        const GifColorType rgb = c.ImageDesc.ColorMap->Colors[c.RasterBits[at.y * 301 + at.x]];
        const cv::Vec3b bgr = colour.at<cv::Vec3b>(at);
        EXPECT_EQ(cv::Vec3b(rgb.Blue, rgb.Green, rgb.Red), bgr) << at;
    }
    DGifCloseFile(g, &err);
}
