#include "specmap/atlas_images.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "specmap/atlas.h"
#include "specmap/solar_spectrum.h"

namespace pel::specmap {

namespace {

double lobe(double x, double mu, double s1, double s2) {
    const double t = (x - mu) / (x < mu ? s1 : s2);
    return std::exp(-0.5 * t * t);
}

// CIE 1931 2-degree colour matching functions, fit of Wyman, Sloan and Shirley (2013).
cv::Vec3d cie1931(double nm) {
    const double l = nm * 10;  // the fit is in angstroms
    const double x = 1.056 * lobe(l, 5998, 379, 310) + 0.362 * lobe(l, 4420, 160, 267) - 0.065 * lobe(l, 5011, 204, 262);
    const double y = 0.821 * lobe(l, 5688, 469, 405) + 0.286 * lobe(l, 5309, 163, 311);
    const double z = 1.217 * lobe(l, 4370, 118, 360) + 0.681 * lobe(l, 4590, 260, 138);
    return {x, y, z};
}

// Planck's law at the Sun's effective temperature (5772 K), relative units.
double planck(double nm) {
    const double l = nm * 1e-9;
    return 1 / (std::pow(l, 5) * (std::exp(1.438777e-2 / (l * 5772)) - 1));
}

double srgbGamma(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// Writes text stretched twice along the rows: the atlas view shows 1500 rows in the height of a
// window, so an unstretched label would be squashed to half its height on screen.
void putTallText(cv::Mat& img, const std::string& text, cv::Point origin, double scale, const cv::Scalar& colour) {
    int base = 0;
    const cv::Size sz = cv::getTextSize(text, cv::FONT_HERSHEY_SIMPLEX, scale, 1, &base);
    cv::Mat patch(sz.height + base + 4, sz.width + 4, CV_8UC3, cv::Scalar::all(0));
    cv::putText(patch, text, {2, sz.height + 1}, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(255), 1, cv::LINE_AA);
    cv::Mat tall;
    cv::resize(patch, tall, {patch.cols, patch.rows * 2}, 0, 0, cv::INTER_LINEAR);
    const cv::Rect dst(origin.x, origin.y - tall.rows / 2, tall.cols, tall.rows);
    const cv::Rect clip = dst & cv::Rect(0, 0, img.cols, img.rows);
    if (clip.empty()) return;
    cv::Mat roi = img(clip);
    const cv::Mat src = tall(cv::Rect(clip.x - dst.x, clip.y - dst.y, clip.width, clip.height));
    for (int y = 0; y < roi.rows; ++y)
        for (int x = 0; x < roi.cols; ++x) {
            const double a = src.at<cv::Vec3b>(y, x)[0] / 255.0;
            cv::Vec3b& d = roi.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) d[c] = cv::saturate_cast<uchar>(d[c] * (1 - a) + colour[c] * a);
        }
}

// A horizontal tick `rows` rows tall about row y, columns x0 up to x1. The view shows 1500 rows
// in a window's height, about two rows a screen pixel: a one-row tick would vanish from the
// screen at every other place.
void tick(cv::Mat& img, int x0, int x1, int y, int rows, const cv::Scalar& colour) {
    const cv::Rect r = cv::Rect(x0, y - (rows - 1) / 2, x1 - x0, rows) & cv::Rect(0, 0, img.cols, img.rows);
    if (!r.empty()) img(r).setTo(colour);
}

std::string nmText(double nm, int decimals) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, nm);
    return buf;
}

}  // namespace

cv::Vec3d wavelength_colour(double nm) {
    // The hue of spectral light barely changes below 410 nm and above 650 nm (the ends of the
    // spectral locus), where the fit is also least accurate: hold it there.
    const cv::Vec3d xyz = cie1931(std::clamp(nm, 410.0, 650.0));
    cv::Vec3d rgb(3.2406 * xyz[0] - 1.5372 * xyz[1] - 0.4986 * xyz[2], -0.9689 * xyz[0] + 1.8758 * xyz[1] + 0.0415 * xyz[2],
                  0.0557 * xyz[0] - 0.2040 * xyz[1] + 1.0570 * xyz[2]);
    for (int c = 0; c < 3; ++c) rgb[c] = std::max(0.0, rgb[c]);  // outside the gamut: keep the hue's saturation
    const double top = std::max({rgb[0], rgb[1], rgb[2], 1e-9});
    rgb /= top;
    // Brightness: the seen luminance of the solar continuum, strongly compressed (fourth root) so
    // that the violet and the deep red stay visible.
    static const double peak = [] {
        double p = 0;
        for (double l = 380; l <= 700; l += 1) p = std::max(p, cie1931(l)[1] * planck(l));
        return p;
    }();
    const double seen = std::pow(cie1931(nm)[1] * planck(nm) / peak, 0.25);
    return rgb * std::clamp(seen, 0.3, 1.0);
}

std::vector<float> atlas_residual(const std::vector<SolarLine>& lines) {
    return residual_intensity(lines, kAtlasFirstNm, kAtlasNmPerRow, kAtlasRows);
}

cv::Mat make_atlas_grey(const std::vector<float>& residual) {
    cv::Mat out(static_cast<int>(residual.size()), kAtlasCols, CV_8U);
    for (int y = 0; y < out.rows; ++y) out.row(y).setTo(cv::saturate_cast<uchar>(std::lround(240.0 * residual[y])));
    return out;
}

cv::Mat make_atlas_annotated(const std::vector<float>& residual, const std::vector<SolarLine>& lines) {
    const int rows = static_cast<int>(residual.size());
    cv::Mat out(rows, kAnnotCols, CV_8UC3, cv::Scalar(40, 34, 30));
    for (int y = 0; y < rows; ++y) {
        const cv::Vec3d c = wavelength_colour(wavelength_of_row(y)) * residual[y];
        const cv::Vec3b bgr(cv::saturate_cast<uchar>(255 * srgbGamma(c[2])), cv::saturate_cast<uchar>(255 * srgbGamma(c[1])),
                            cv::saturate_cast<uchar>(255 * srgbGamma(c[0])));
        out(cv::Rect(0, y, kAnnotSpectrumCols, 1)).setTo(bgr);
    }
    // Wavelength scale at the right edge: a tick every 0.1 nm, longer every 0.5 nm, numbered
    // every nanometre.
    const cv::Scalar scaleColour(200, 200, 200);
    for (int tenth = static_cast<int>(std::ceil(kAtlasFirstNm * 10)); wavelength_of_row(rows - 1) * 10 >= tenth; ++tenth) {
        const int y = static_cast<int>(std::lround(row_of_wavelength(tenth / 10.0)));
        const int len = tenth % 10 == 0 ? 24 : tenth % 5 == 0 ? 14 : 7;
        tick(out, kAnnotCols - len, kAnnotCols, y, tenth % 5 == 0 ? 3 : 2, scaleColour);
        if (tenth % 10 == 0) putTallText(out, std::to_string(tenth / 10), {kAnnotCols - 66, y}, 0.45, scaleColour);
    }
    // Line names: the named lines first, then by strength; a label needs 30 free rows.
    std::vector<const SolarLine*> order;
    for (const SolarLine& l : lines)
        if (!l.name.empty() || l.ewPm >= 12) order.push_back(&l);
    std::stable_sort(order.begin(), order.end(), [](const SolarLine* a, const SolarLine* b) {
        if (a->name.empty() != b->name.empty()) return !a->name.empty();
        return a->ewPm > b->ewPm;
    });
    constexpr int kLabelRows = 30;
    std::vector<char> taken(rows, 0);
    const int textX = kAnnotSpectrumCols + 40;
    for (const SolarLine* l : order) {
        const int y = static_cast<int>(std::lround(row_of_wavelength(l->nm)));
        if (y < kLabelRows / 2 || y >= rows - kLabelRows / 2) continue;
        bool free = true;
        for (int k = y - kLabelRows / 2; k < y + kLabelRows / 2 && free; ++k) free = !taken[k];
        if (!free) continue;
        std::fill(taken.begin() + (y - kLabelRows / 2), taken.begin() + (y + kLabelRows / 2), 1);
        const std::string text = (l->name.empty() ? l->species : l->name) + "  " + nmText(l->nm, 2);
        const bool named = !l->name.empty();
        const cv::Scalar colour = named ? cv::Scalar(80, 230, 255) : cv::Scalar(235, 235, 235);
        tick(out, kAnnotSpectrumCols, textX - 6, y, 3, colour);
        putTallText(out, text, {textX, y}, named ? 0.5 : 0.42, colour);
    }
    return out;
}

cv::Mat make_colour_strip(const cv::Mat& annotated) {
    cv::Mat spectrum = annotated.colRange(0, kAnnotSpectrumCols).col(0);
    cv::Mat out(kStripRows, kStripCols, CV_8UC3);
    for (int x = 0; x < kStripCols; ++x) {
        const int y0 = x * annotated.rows / kStripCols, y1 = std::max(y0 + 1, (x + 1) * annotated.rows / kStripCols);
        const cv::Scalar mean = cv::mean(spectrum.rowRange(y0, y1));
        out.col(x).setTo(mean);
    }
    return out;
}

}  // namespace pel::specmap
