// The demo data set's grid folder: ORVA-like disks whose keywords say where the disk is.

#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgproc.hpp>

#include "common/print_capture.h"
#include "common/temp_dir.h"
#include "core/image_io.h"
#include "demo/demo_grid.h"
#include "grid/grid_geometry.h"

// Writes the demo set into a temporary folder. Each of the three disks must have a date whose B0
// falls in its range, all seven ORVA keywords, and a header disk that matches the picture's bright
// region.
TEST(DemoGrid, DisksWithDateAndKeywordsThatFitThePicture) {
    pel::testing::TempDir tmp;
    // Captures printed lines so the demo's "demo : <folder>" line can be checked at the end.
    pel::testing::PrintCapture out;
    const std::string d = pel::demo::write_grid_demo(tmp.path().string());
    struct Case {
        const char* name;
        double minB0, maxB0;
    };
    const Case cases[] = {{"_sun_110237_recon.fits", -2, 2},
                          {"_sun_0306_093012_recon.fits", -7.25, -7.0},
                          {"_sun_0908_141505_recon.fits", 7.0, 7.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = pel::read_fits_image(d + "/" + c.name);
        const auto date = f.header.text("DATE-OBS");
        ASSERT_TRUE(date);
        const auto a = pel::grid::angle_P_B0(*date);
        EXPECT_GE(a.b0, c.minB0);
        EXPECT_LE(a.b0, c.maxB0);
        for (const char* k : {"ORVA_XC", "ORVA_YC", "ORVA_R", "ORVA_Y1", "ORVA_Y2", "ORVA_X1", "ORVA_X2"})
            EXPECT_TRUE(f.header.number(k)) << k;
        const auto disk = pel::grid::disk_from_header(f.header, f.image.rows);
        ASSERT_TRUE(disk);
        // The disk as the picture shows it: pixels brighter than a fifth of the centre's.
        double peak = 0;
        cv::minMaxLoc(f.image, nullptr, &peak);
        // The mask is 255 above a fifth of the brightest sample and 0 elsewhere. With binary
        // moments each mask pixel counts 1, so m00 is the disk's area in pixels.
        const cv::Mat mask = f.image > peak / 5;
        const cv::Moments m = cv::moments(mask, true);
        EXPECT_NEAR(m.m10 / m.m00, disk->xc, 1.5);
        EXPECT_NEAR(m.m01 / m.m00, disk->yc, 1.5);
        // The area of a disk is πr², so an area of 31416 pixels gives a radius near 100.
        EXPECT_NEAR(std::sqrt(m.m00 / CV_PI), disk->r, 4);
    }
    EXPECT_TRUE(out.has("demo : " + d));
}
