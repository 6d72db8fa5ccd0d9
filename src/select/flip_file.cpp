/*
 * Reverses an image file's rows (flip code 0) or columns (code 1) and writes the result back over
 * the same path.
 */
#include "select/flip_file.h"

#include "core/image_io.h"

namespace pel {

cv::Mat flip_image_file(const std::string& path, FlipAxis axis) {
    const cv::Mat image = read_image(path);
    cv::Mat flipped;
    cv::flip(image, flipped, axis == FlipAxis::TopBottom ? 0 : 1);
    write_image(path, flipped);
    return flipped;
}

}  // namespace pel
