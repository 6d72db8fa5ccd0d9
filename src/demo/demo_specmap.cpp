#include "demo/demo_specmap.h"

#include <cmath>
#include <opencv2/core.hpp>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "demo/demo_data.h"
#include "demo/sun_model.h"
#include "specmap/atlas.h"
#include "specmap/solar_lines.h"
#include "specmap/solar_spectrum.h"

namespace pel::demo {

void write_specmap_demo(const std::string& dir) {
    const std::string d = make_demo_dir(dir, "specmap");
    const double nmPerRow = specmap::kAtlasNmPerRow * kSpecmapDemoPixelSize / specmap::kAtlasPixelSize;
    const int rows = static_cast<int>(std::lround(10.0 / nmPerRow));  // 10 nm of spectrum
    const int cols = 800;
    const std::vector<float> spectrum =
        specmap::residual_intensity(specmap::atlas_lines(), kSpecmapDemoFirstNm, nmPerRow, rows);

    // Along the slit: the disk crosses it from column 70 to 730 with the limb darkening of the
    // red continuum (u = 0.5); beyond the limbs the scattered light of the sky.
    std::vector<double> slit(cols);
    const double centre = 400, radius = 330;
    for (int x = 0; x < cols; ++x) {
        const double r = std::abs(x - centre) / radius;
        slit[x] = r < 1 ? 1 - 0.5 * (1 - std::sqrt(1 - r * r)) : 0.04;
    }
    // Dust on the slit: two thin streaks running along the dispersion.
    for (int x : {233, 512})
        for (int k = -2; k <= 2; ++k) slit[x + k] *= 1 - 0.35 * std::exp(-0.5 * k * k);

    cv::Mat img(rows, cols, CV_32F);
    for (int y = 0; y < rows; ++y) {
        const double response = 1.0 - 0.06 * (static_cast<double>(y) / rows - 0.5);  // the grating's blaze
        float* p = img.ptr<float>(y);
        for (int x = 0; x < cols; ++x) p[x] = static_cast<float>(spectrum[y] * response * slit[x]);
    }
    // The camera: photon noise of about 3% at the continuum and a little read noise.
    cv::Mat shot(img.size(), CV_32F), read(img.size(), CV_32F);
    cv::RNG rng(20260614);
    rng.fill(shot, cv::RNG::NORMAL, 0.0, 1.0);
    rng.fill(read, cv::RNG::NORMAL, 0.0, 0.004);
    cv::Mat sigma;
    cv::sqrt(cv::max(img, 0.0f) * (0.03f * 0.03f), sigma);
    img += shot.mul(sigma) + read;
    write_image(join_path(d, kSpecmapDemoFile), to_u16_scaled(img, 42000));
    print("demo :", d);
}

}  // namespace pel::demo
