// TIFF files: what Pillow and ImageMagick wrote reads as Pillow reads it, what we write reads
// back unchanged, and what these tools cannot use is refused with a line saying why.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "core/pixel_limit.h"

using namespace pel;
using pel::testing::TempDir;

namespace {

// Folder of the TIFF fixtures; file names are appended directly after the slash.
const std::string kTiff = std::string(PELORIN_TEST_DATA) + "/core/tiff/";

// The fixtures' formulas (make_tiff_fixtures.py), plane k in red, green, blue order; the files'
// values as Pillow reads them (the script checks it).
int v8(int r, int c, int k) { return (r * 37 + c * 11 + k * 71) % 256; }
// Taken modulo 65536, so each result fits a 16-bit sample.
int v16(int r, int c, int k) { return (r * 4099 + c * 257 + k * 10007) % 65536; }

// One fixture, the type it must read as, and the expected sample. The sample is a double so the
// float fixture compares exactly too.
struct Case {
    std::string file;
    int type;
    std::function<double(int r, int c, int plane)> value;  // planes in blue, green, red order
};

// Builds 32 cases: 3 layouts in 4 compressions, 2 layouts in 4 compressions and 2 byte orders,
// then 4 single files for tiles, separate planes and float.
std::vector<Case> cases() {
    auto grey8 = [](int r, int c, int) { return v8(r, c, 0); };
    auto grey16 = [](int r, int c, int) { return v16(r, c, 0); };
    // 2 - p reverses the planes: plane 0 (blue) uses k = 2.
    auto rgb8 = [](int r, int c, int p) { return v8(r, c, 2 - p); };
    auto rgb16 = [](int r, int c, int p) { return v16(r, c, 2 - p); };
    std::vector<Case> out;
    for (const char* comp : {"raw", "tiff_lzw", "tiff_adobe_deflate", "packbits"}) {
        out.push_back({std::string("pil_grey8_") + comp + ".tif", CV_8UC1, grey8});
        out.push_back({std::string("pil_rgb8_") + comp + ".tif", CV_8UC3, rgb8});
        out.push_back({std::string("pil_grey16_") + comp + ".tif", CV_16UC1, grey16});
    }
    for (const char* comp : {"none", "lzw", "deflate", "packbits"})
        for (const char* order : {"lsb", "msb"}) {
            out.push_back({std::string("im_rgb16_") + comp + "_" + order + ".tif", CV_16UC3, rgb16});
            out.push_back({std::string("im_grey16_") + comp + "_" + order + ".tif", CV_16UC1, grey16});
        }
    out.push_back({"im_rgb16_tiled.tif", CV_16UC3, rgb16});
    out.push_back({"im_grey8_tiled.tif", CV_8UC1, grey8});
    out.push_back({"im_rgb8_planes.tif", CV_8UC3, rgb8});
    // Quarter steps, such as -3.5 at pixel (0, 0) and -0.25 at (0, 13), are exact in binary
    // floating point, so ASSERT_EQ can demand equality.
    out.push_back({"pil_float_deflate.tif", CV_32FC1, [](int r, int c, int) { return (r * 13 + c) * 0.25 - 3.5; }});
    return out;
}

TEST(TiffFiles, ReadAsPillowReadsThem) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.file);
        const cv::Mat m = read_image(kTiff + c.file);
        ASSERT_EQ(m.type(), c.type);
        ASSERT_EQ(m.size(), cv::Size(13, 7));
        cv::Mat d;
        // Doubles hold every 8-bit, 16-bit and float sample exactly, so one comparison serves all
        // types.
        m.convertTo(d, CV_64FC(m.channels()));
        for (int r = 0; r < m.rows; ++r)
            for (int col = 0; col < m.cols; ++col)
                for (int p = 0; p < m.channels(); ++p)
                    ASSERT_EQ(d.ptr<double>(r)[col * m.channels() + p], c.value(r, col, p)) << r << "," << col << " plane " << p;
    }
    // The band the selection tool reads comes from the same decoding.
    const cv::Mat band = read_image_region(kTiff + "im_rgb16_tiled.tif", [](int rows, int cols) {
        return cv::Rect(cols / 4, rows / 4, cols / 2, rows / 2);
    });
    EXPECT_EQ(band.size(), cv::Size(6, 3));
    // Index 2 is red, formula plane 0, at the band's origin, row 1 and column 3 of the whole.
    EXPECT_EQ(band.at<cv::Vec3w>(0, 0)[2], v16(1, 3, 0));
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(TiffFiles, RefusedWithTheReason) {
    TempDir dir;
    const std::string good = slurp(kTiff + "pil_grey16_tiff_adobe_deflate.tif");
    // Half a valid deflate TIFF, cut inside its data.
    std::ofstream(dir.file("cut.tif"), std::ios::binary) << good.substr(0, good.size() / 2);
    std::ofstream(dir.file("junk.tif"), std::ios::binary) << "II*\0 not really a TIFF";
    const struct {
        std::string path, said;
    } refused[] = {
        {kTiff + "palette.tif", "a palette image, where a grey or RGB image is needed"},
        {kTiff + "cmyk.tif", "a CMYK image, where a grey or RGB image is needed"},
        {kTiff + "two_pages.tif", "a TIFF of 2 pages, where one image is expected"},
        {dir.file("cut.tif"), "cannot read " + dir.file("cut.tif")},
        {dir.file("junk.tif"), "cannot read " + dir.file("junk.tif")},
    };
    for (const auto& r : refused) {
        try {
            read_image(r.path);
            ADD_FAILURE() << r.path << " was read";
        } catch (const IoError& e) {
            EXPECT_NE(std::string(e.what()).find(r.said), std::string::npos) << e.what();
        }
    }
    // Within the pixel limit only, checked from the header.
    ASSERT_TRUE(set_max_megapixels(0.00005));
    EXPECT_THROW(read_image(kTiff + "pil_grey8_raw.tif"), IoError);
    ASSERT_TRUE(set_max_megapixels(kDefaultMaxMegapixels));
}

TEST(TiffFiles, RoundTripsOfWhatWeWrite) {
    TempDir dir;
    cv::RNG rng(3);
    // The float range goes beyond 0 to 65535, so float samples must be stored as float, not
    // narrowed.
    for (const int type : {CV_8UC1, CV_8UC3, CV_16UC1, CV_16UC3, CV_32FC1}) {
        cv::Mat m(37, 53, type);
        if (CV_MAT_DEPTH(type) == CV_32F) rng.fill(m, cv::RNG::UNIFORM, -100.0, 70000.0);
        else rng.fill(m, cv::RNG::UNIFORM, 0, CV_MAT_DEPTH(type) == CV_8U ? 256 : 65536);
        // The upper-case .TIFF extension must be written and read like .tif.
        for (const char* name : {"r.tif", "r.TIFF"}) {
            write_image(dir.file(name), m);
            const cv::Mat back = read_image(dir.file(name));
            ASSERT_EQ(back.type(), type) << type << " " << name;
            EXPECT_EQ(cv::norm(back, m, cv::NORM_INF), 0) << type << " " << name;
        }
    }
    // Other sample types go to 16 bits; the alpha of four planes is dropped.
    const cv::Mat wide(5, 6, CV_32FC3, cv::Scalar(-5, 300.7, 90000));
    write_image(dir.file("w.tif"), wide);
    // -5 becomes 0, 300.7 becomes 300 and 90000 becomes 65535.
    EXPECT_EQ(read_image(dir.file("w.tif")).at<cv::Vec3w>(2, 2), cv::Vec3w(0, 300, 65535));
    write_image(dir.file("a.tif"), cv::Mat(5, 6, CV_8UC4, cv::Scalar(1, 2, 3, 4)));
    // The fourth plane, 4, is not read back; the three colour planes keep 1, 2, 3.
    EXPECT_EQ(read_image(dir.file("a.tif")).at<cv::Vec3b>(1, 1), cv::Vec3b(1, 2, 3));
}

}  // namespace
