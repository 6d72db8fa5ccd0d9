// The fetched GONG picture: kept only when it reads as a JPEG within the pixel limit, its disk
// found on a drawn full-disk picture, and placed over the open picture as the grid is drawn (a
// mark at the solar north pole lands where the grid puts the pole).

#include <gtest/gtest.h>

#include <QStandardPaths>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "core/jpeg_file.h"
#include "core/pixel_limit.h"
#include "grid/gong.h"
#include "grid/gong_image.h"
#include "common/temp_dir.h"

using namespace pel::grid;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

std::string bytesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A full-disk picture as the archive's: a limb-darkened disk on a dark sky, a caption in a
// corner, and a dark mark of 7 x 7 pixels at the solar north pole (the top of the disk), inside
// the limb by `inset`.
cv::Mat fullDisk(cv::Size size, cv::Point2d centre, double r, double inset) {
    cv::Mat m(size, CV_8U, cv::Scalar(12));
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) {
            const double d = std::hypot(x + 0.5 - centre.x, y + 0.5 - centre.y) / r;
            if (d <= 1) m.at<uchar>(y, x) = cv::saturate_cast<uchar>(200 * (0.4 + 0.6 * std::sqrt(1 - d * d)));
        }
    cv::putText(m, "GONG H-alpha", {10, 30}, cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(255), 2);
    const cv::Point mark(cvRound(centre.x - 0.5), cvRound(centre.y - r + inset - 0.5));
    m(cv::Rect(mark.x - 3, mark.y - 3, 7, 7)).setTo(0);
    return m;
}

// The centre of the darkest spot on the disk of `picture` (16 bit), in grid coordinates.
cv::Point2d darkSpot(const cv::Mat& picture, const DiskGeometry& disk) {
    cv::Mat mask = cv::Mat::zeros(picture.size(), CV_8U);
    cv::circle(mask, {cvRound(disk.xc - 0.5), cvRound(disk.yc - 0.5)}, cvRound(disk.r - 3), cv::Scalar(255), -1);
    cv::Mat dark;
    cv::compare(picture, 20000, dark, cv::CMP_LT);
    dark &= mask;
    const cv::Moments mo = cv::moments(dark, true);
    EXPECT_GT(mo.m00, 10);
    return {mo.m10 / mo.m00 + 0.5, mo.m01 / mo.m00 + 0.5};
}

}  // namespace

TEST(GongImage, KeptOnlyWhenItReadsAsAJpegWithinThePixelLimit) {
    pel::testing::TempDir dir;
    const std::string source = dir.file("source.jpg");
    pel::write_jpeg(source, fullDisk({300, 280}, {150, 140}, 110, 12));
    const std::string target = dir.file("kept.jpg");
    const cv::Mat picture = gong_store(bytesOf(source), target);
    EXPECT_EQ(picture.size(), cv::Size(300, 280));
    EXPECT_EQ(bytesOf(target), bytesOf(source));

    const auto onlyKept = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::string whole = bytesOf(source);
    for (const std::string& bad : {std::string("<html>not found</html>"), whole.substr(0, whole.size() / 3), std::string()}) {
        EXPECT_THROW(gong_store(bad, dir.file("bad.jpg")), GongError);
    }
    // Over the pixel limit: refused before it is decoded, nothing kept.
    const double limit = pel::max_megapixels();
    pel::set_max_megapixels(0.05);
    try {
        gong_store(whole, dir.file("big.jpg"));
        ADD_FAILURE() << "an image over the limit was kept";
    } catch (const GongError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("big.jpg")), std::string::npos) << e.what();
    }
    pel::set_max_megapixels(limit);
    EXPECT_EQ(onlyKept(), (std::vector<std::string>{"kept.jpg", "source.jpg"}));
    EXPECT_TRUE(gong_cached(dir.file("missing.jpg")).empty());
    EXPECT_EQ(gong_cached(target).size(), cv::Size(300, 280));
}

TEST(GongImage, CacheFolderUnderTheUsersCache) {
    QStandardPaths::setTestModeEnabled(true);
    const std::string dir = gong_cache_dir();
    EXPECT_EQ(dir, QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString() + "/gong");
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    QStandardPaths::setTestModeEnabled(false);
}

TEST(GongImage, DiskOfAFullDiskPicture) {
    const DiskGeometry d = gong_disk(fullDisk({640, 600}, {330.5, 290.25}, 250, 12));
    EXPECT_NEAR(d.xc, 330.5, 0.3);
    EXPECT_NEAR(d.yc, 290.25, 0.3);
    EXPECT_NEAR(d.r, 250, 0.5);
    // Colour pictures too.
    cv::Mat colour;
    cv::cvtColor(fullDisk({640, 600}, {330.5, 290.25}, 250, 12), colour, cv::COLOR_GRAY2BGR);
    EXPECT_NEAR(gong_disk(colour).r, 250, 0.5);
    // Nothing that looks like a disk.
    EXPECT_THROW(gong_disk(cv::Mat(200, 200, CV_8U, cv::Scalar(90))), GongError);
    EXPECT_THROW(gong_disk(cv::Mat()), GongError);
    cv::Mat speck = cv::Mat::zeros(200, 200, CV_8U);
    speck(cv::Rect(50, 50, 4, 4)).setTo(255);
    EXPECT_THROW(gong_disk(speck), GongError);
}

// The mark at GONG's north pole lands where the grid puts the pole of a disk seen with B0 = 0:
// turned counter-clockwise by P, scaled to the open disk, flipped with the picture.
TEST(GongImage, PlacedAsTheGridIsDrawn) {
    const double inset = 12;
    const cv::Mat gong = fullDisk({720, 700}, {362.5, 346.5}, 300, inset);
    const DiskGeometry gd = gong_disk(gong);
    const DiskGeometry open{280.5, 250.5, 200};
    const cv::Size size(560, 520);
    for (const double pDeg : {0.0, 22.79, -26.11}) {
        for (const Mirror m : {Mirror{}, Mirror{true, false}, Mirror{false, true}, Mirror{true, true}}) {
            SCOPED_TRACE(std::to_string(pDeg) + (m.leftRight ? " LR" : "") + (m.topBottom ? " TB" : ""));
            const GridFrame f{open, pDeg * kRad, 0, 0, m, size};
            const cv::Mat placed = gong_aligned(gong, gd, f);
            ASSERT_EQ(placed.size(), size);
            ASSERT_EQ(placed.type(), CV_16U);
            // The mark sits inset / 300 of the radius inside the limb, below the pole.
            const double k = 1 - (inset + 0.5) / gd.r;
            const cv::Point2d pole = project(open, std::asin(k), 0, pDeg * kRad, 0);
            const cv::Point2d expected = m.apply(pole, size);
            const cv::Point2d found = darkSpot(placed, {m.apply({open.xc, open.yc}, size).x,
                                                        m.apply({open.xc, open.yc}, size).y, open.r});
            EXPECT_NEAR(found.x, expected.x, 1.0);
            EXPECT_NEAR(found.y, expected.y, 1.0);
            // The disk fills the open disk's place: bright just inside the limb, dark just outside.
            const cv::Point2d east = m.apply({open.xc - open.r + 4, open.yc}, size);
            const cv::Point2d beyond = m.apply({open.xc - open.r - 4, open.yc}, size);
            EXPECT_GT(placed.at<ushort>(cvFloor(east.y), cvFloor(east.x)), 20000);
            EXPECT_LT(placed.at<ushort>(cvFloor(beyond.y), cvFloor(beyond.x)), 5000);
        }
    }
}
