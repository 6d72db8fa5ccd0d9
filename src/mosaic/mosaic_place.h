#pragma once
// Where each strip of a mosaic goes: brought to the first strip's disk radius about its own disk
// centre, its disk centre column onto the first one's, and moved by the shift measured on its
// overlap with the strip before it. No widgets here.

#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace pel {

// The placement of one strip in its own rows (row 0 at the bottom): a source sample (x, y) goes to
//   x' = X0 + (x - Xk) * scale + dx,   y' = Ck + (y - Ck) * scale + dy
// where (Xk, Ck) is the strip's disk centre and X0 the first strip's centre column.
struct StripPlace {
    double centreX = 0, centreY = 0;  // Xk, Ck
    double targetX = 0;               // X0
    double scale = 1;                 // R0 / Rk
    double dx = 0, dy = 0;            // measured shift (registration), in pixels
    int y1 = 0, y2 = 0;               // the scanned band, placed: rows y1 up to (not including) y2

    bool identity() const;
    cv::Matx23d matrix() const;
};

// The placement of a strip of `rows` rows with centre (cx, cy), radius r, box rows [y1, y2) when the
// first strip has centre column x0 and radius r0; dx, dy the shift. The band is the rows wholly
// inside the moved band and the picture.
StripPlace place_strip(double cx, double cy, double r, int y1, int y2, double x0, double r0, int rows,
                       double dx = 0, double dy = 0);

// One plane of a strip moved as `place` says, bilinear, samples outside the picture 0: the plane
// itself when the placement moves nothing, else a CV_64F copy.
cv::Mat placed_plane(const cv::Mat& plane, const StripPlace& place);

// Shift (x, y) that carries `moving` onto `fixed` (two grey patches of one size): phase
// correlation with a Hann window, to a fraction of a pixel. nullopt when the patches have too
// little structure for a sure answer (a weak correlation peak) or the shift is not small against
// the patch; (0, 0) when moving by the shift found would not bring the patches clearly closer
// (they are in place, or only the limb spoke and it is ambiguous along its length).
std::optional<cv::Point2d> overlap_shift(const cv::Mat& fixed, const cv::Mat& moving);

}  // namespace pel
