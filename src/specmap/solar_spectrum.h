#pragma once
// Synthesis of the solar spectrum as a spectroheliograph records it: residual intensity
// (continuum = 1) of the Fraunhofer and telluric lines, sampled at a constant dispersion and
// blurred by the instrument's profile.

#include <vector>

#include "specmap/solar_lines.h"

namespace pel::specmap {

// Full width at half maximum (nm) of the reference instrument's profile: a resolving power of
// about 22,000 at H-alpha, as a 2400 lines/mm grating spectroheliograph with a 10 micron slit.
constexpr double kInstrumentFwhmNm = 0.03;

// Line shape parameters solved so that the line has its tabulated equivalent width: residual
// r(d) = 1 - depth * (1 - exp(-tau0 * phi(d))), phi a Voigt profile of Doppler width dopplerNm
// and damping `damping`, normalised to 1 at its centre.
struct LineShape {
    double depth = 0;
    double tau0 = 0;
    double dopplerNm = 0;
    double damping = 0;
};
LineShape solve_line_shape(const SolarLine& line);

// Peak-normalised Voigt profile (pseudo-Voigt of Thompson, Cox and Hastings 1987) at offset
// `x` in Doppler widths with damping `a`.
double voigt_peak1(double x, double a);

// Residual intensity at `count` samples: sample i is at firstNm + i * nmPerSample. Each line is
// drawn with its solved shape, overlapping lines multiply, and the result is convolved with the
// instrument's Gaussian of FWHM `fwhmNm`. Values in 0..1.
std::vector<float> residual_intensity(const std::vector<SolarLine>& lines, double firstNm, double nmPerSample,
                                      int count, double fwhmNm = kInstrumentFwhmNm);

}  // namespace pel::specmap
