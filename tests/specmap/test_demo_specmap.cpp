// The demo spectrum, located in the atlas, is found at H-alpha.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "core/file_names.h"
#include "demo/demo_specmap.h"
#include "specmap/atlas.h"
#include "specmap/locator.h"
#include "common/temp_dir.h"

namespace pel::specmap {
namespace {

TEST(DemoSpectrum, IsFoundAtHAlpha) {
    testing::TempDir dir;
    demo::write_specmap_demo(dir.path().string());
    const cv::Mat pic = read_spectrum_picture(join_path(join_path(dir.path().string(), "specmap"), demo::kSpecmapDemoFile));
    ASSERT_FALSE(pic.empty());
    EXPECT_GT(pic.rows, pic.cols);  // wavelength down the rows
    const cv::Mat atlas = read_atlas(PELORIN_RESOURCES "/sun_spectre.png");
    const AtlasMatch m = locate_in_atlas(atlas, pic, demo::kSpecmapDemoPixelSize, false);
    EXPECT_NEAR(m.startY, row_of_wavelength(demo::kSpecmapDemoFirstNm), 2);
    const double halpha = row_of_wavelength(656.281);
    EXPECT_GT(halpha, m.startY);
    EXPECT_LT(halpha, m.startY + m.height);
    // The same picture read the wrong way up and flipped back is found at the same place.
    cv::Mat upside;
    cv::flip(pic, upside, 0);
    EXPECT_EQ(locate_in_atlas(atlas, upside, demo::kSpecmapDemoPixelSize, true).startY, m.startY);
}

}  // namespace
}  // namespace pel::specmap
