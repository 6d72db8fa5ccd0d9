// libFuzzer harness of the image readers as the tools call them: the same bytes go through
// read_image (PNG, JPEG or TIFF, told by content), read_image_region (a band of the picture, as the
// selection tool reads the disk) and read_fits_image. Any input ends in an image or in IoError.
#include <cstdlib>

#include "common/scratch_file.h"
#include "core/errors.h"
#include "core/image_io.h"
#include "core/print.h"

namespace {

void check(const cv::Mat& m) {
    if (m.empty() || m.dims != 2) std::abort();
}

}  // namespace

// The count of NaN samples the FITS reader prints is formatted as usual but not written out: at
// thousands of inputs a second it would fill the log and slow the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pel::setPrintSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& file = pel::fuzz::scratchFile(data, size, ".img");
    try {
        check(pel::read_image(file));
    } catch (const pel::IoError&) {
    }
    try {
        // The middle half of the rows and the columns right of a quarter.
        check(pel::read_image_region(file, [](int rows, int cols) {
            return cv::Rect(cols / 4, rows / 4, cols, rows / 2 + 1);
        }));
    } catch (const pel::IoError&) {
    }
    try {
        check(pel::read_fits_image(file).image);
    } catch (const pel::IoError&) {
    }
    return 0;
}
