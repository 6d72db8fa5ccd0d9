#include <gtest/gtest.h>

#include "common/temp_dir.h"
#include "core/file_names.h"
#include "demo/demo_proc.h"
#include "common/print_capture.h"
#include "proc/colorise.h"
#include "proc/helium.h"
#include "proc/levels.h"
#include "proc/line_flatten.h"
#include "proc/proc_image.h"

namespace pel::proc {
namespace {

// The demo's processing folder gives the automatic colour choice each of its three lines, and its
// flattening disk evens out.
TEST(DemoProcessing, AutomaticChoiceAndFlattening) {
    testing::TempDir dir;
    {
        testing::PrintCapture quiet;
        demo::write_processing_demo(dir.path().string());
    }
    const std::string d = join_path(dir.path().string(), "processing");
    const struct {
        const char* file;
        const char* line;
    } cases[] = {{"_ca_083000_disk.png", "Calcium"}, {"_ha_090000_disk.png", "H-alpha"}, {"_wl_093000_disk.png", "Pale"}};
    for (const auto& c : cases) {
        const cv::Mat img = *read_proc_image(join_path(d, c.file));
        EXPECT_EQ(auto_line(disk_peak(reduce_to_8bit(img))), c.line) << c.file;
    }

    const cv::Mat wide = *read_proc_image(join_path(d, "_drift_100000_disk.fits"));
    ASSERT_EQ(wide.size(), cv::Size(1200, 900));
    const cv::Mat flat = *flatten_disk(wide);
    // Two bands of columns near the disk centre, one dimmed by the drift, agree once flattened.
    auto ratio = [](const cv::Mat& m) {
        return cv::mean(m(cv::Rect(480, 400, 30, 100)))[0] / cv::mean(m(cv::Rect(700, 400, 30, 100)))[0];
    };
    EXPECT_GT(std::abs(ratio(wide) - 1), 0.1);
    EXPECT_NEAR(ratio(flat), 1, 0.03);
}

}  // namespace
}  // namespace pel::proc
