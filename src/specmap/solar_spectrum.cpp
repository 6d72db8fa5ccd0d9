#include "specmap/solar_spectrum.h"

#include <algorithm>
#include <cmath>

namespace pel::specmap {

namespace {

constexpr double kC = 299792.458;  // km/s
// The farthest a line's wings are drawn from its centre (nm): the Ca II K wings fall below a
// thousandth of the continuum within it.
constexpr double kMaxReachNm = 8;

// Pseudo-Voigt profile (Thompson, Cox and Hastings 1987) in Doppler units, peak 1: the Gaussian
// exp(-x^2) has FWHM 2 sqrt(ln 2), the Lorentzian of damping a has FWHM 2a.
struct Voigt {
    double eta, invHw;
    explicit Voigt(double a) {
        const double fg = 2 * std::sqrt(std::log(2.0)), fl = 2 * a;
        const double f = std::pow(std::pow(fg, 5) + 2.69269 * std::pow(fg, 4) * fl + 2.42843 * std::pow(fg, 3) * fl * fl +
                                      4.47163 * fg * fg * std::pow(fl, 3) + 0.07842 * fg * std::pow(fl, 4) + std::pow(fl, 5),
                                  0.2);
        const double q = fl / f;
        eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
        invHw = 2 / f;
    }
    double operator()(double x) const {
        const double u = x * invHw;
        return eta / (1 + u * u) + (1 - eta) * std::exp(-0.6931471805599453 * u * u);
    }
};

double atomicMass(const std::string& species) {
    const std::string el = species.substr(0, species.find(' '));
    struct M { const char* el; double m; };
    static constexpr M masses[] = {{"H", 1.008}, {"He", 4.003}, {"Li", 6.94}, {"O", 16.0}, {"O2", 32.0},
                                   {"Na", 22.99}, {"Mg", 24.31}, {"Al", 26.98}, {"Si", 28.09}, {"Ca", 40.08},
                                   {"Sc", 44.96}, {"Ti", 47.87}, {"V", 50.94}, {"Cr", 52.0}, {"Mn", 54.94},
                                   {"Fe", 55.85}, {"Co", 58.93}, {"Ni", 58.69}, {"Sr", 87.62}, {"Y", 88.91},
                                   {"Ba", 137.3}};
    for (const M& x : masses)
        if (el == x.el) return x.m;
    return 50;
}

// Doppler width (nm): thermal speed at the line's formation temperature with micro- and
// macroturbulence of the photosphere added in quadrature.
double dopplerWidthNm(const SolarLine& l) {
    const double m = atomicMass(l.species);
    double thermal2, turb2;
    if (l.telluric) {  // cold air, no solar turbulence
        thermal2 = 2 * 1.380649e-23 * 250 / (m * 1.66054e-27) * 1e-6;
        turb2 = 0.3 * 0.3;
    } else if (l.species.rfind("H ", 0) == 0 || l.species == "He I") {  // chromospheric cores
        thermal2 = 2 * 1.380649e-23 * 8000 / (m * 1.66054e-27) * 1e-6;
        turb2 = 6.0 * 6.0;
    } else {
        thermal2 = 2 * 1.380649e-23 * 5800 / (m * 1.66054e-27) * 1e-6;
        turb2 = 1.0 * 1.0 + 1.6 * 1.6;
    }
    return l.nm * std::sqrt(thermal2 + turb2) / kC;
}

// Equivalent width (nm) of a line shape, integrated over +-halfWidth.
double equivalentWidth(const LineShape& s, double halfWidthNm) {
    const double step = s.dopplerNm / 6;
    const int n = static_cast<int>(halfWidthNm / step);
    const Voigt v(s.damping);
    double sum = 0;
    for (int i = -n; i <= n; ++i) sum += s.depth * (1 - std::exp(-s.tau0 * v(i / 6.0)));
    return sum * step;
}

// How far from the centre a line still absorbs a thousandth of the continuum (nm).
double reachNm(const LineShape& s) {
    // Gaussian core: tau0 exp(-x^2) = 1e-3; Lorentzian wing: tau0 * eta * (a^2/(x^2)) ~ 1e-3.
    const double core = s.dopplerNm * std::sqrt(std::max(1.0, std::log(std::max(1.0, s.tau0 * s.depth * 1e3))));
    const double wing = s.dopplerNm * s.damping * std::sqrt(std::max(0.0, s.tau0 * s.depth * 1e3));
    return std::min(kMaxReachNm, 3 * s.dopplerNm + std::max(core, wing));
}

}  // namespace

double voigt_peak1(double x, double a) { return Voigt(a)(x); }

LineShape solve_line_shape(const SolarLine& line) {
    LineShape s;
    s.dopplerNm = dopplerWidthNm(line);
    s.damping = line.telluric ? 0.05 : 0.02;
    s.depth = line.core > 0 ? 1 - line.core : 0.9;
    const double target = line.ewPm * 1e-3;
    // Stronger lines need damping wings: widen them until the strongest core reaches the width.
    for (int round = 0; round < 4; ++round) {
        for (int widen = 0; widen < 40; ++widen) {
            LineShape t = s;
            t.tau0 = 1e7;
            if (equivalentWidth(t, reachNm(t)) >= target) break;
            s.damping *= 1.6;
        }
        double lo = std::log(1e-6), hi = std::log(1e7);
        for (int it = 0; it < 50; ++it) {
            s.tau0 = std::exp((lo + hi) / 2);
            (equivalentWidth(s, reachNm(s)) < target ? lo : hi) = (lo + hi) / 2;
        }
        s.tau0 = std::exp((lo + hi) / 2);
        if (line.core <= 0) break;
        // Keep the measured core: the centre's residual is 1 - depth (1 - exp(-tau0)).
        const double depth = std::min(0.99, (1 - line.core) / (1 - std::exp(-s.tau0)));
        if (std::abs(depth - s.depth) < 1e-4) break;
        s.depth = depth;
    }
    return s;
}

std::vector<float> residual_intensity(const std::vector<SolarLine>& lines, double firstNm, double nmPerSample,
                                      int count, double fwhmNm) {
    // Lines are drawn on a grid at least four times finer than the sampling and than the
    // instrument's width, then blurred and averaged down.
    const int sub = std::max(1, static_cast<int>(std::ceil(nmPerSample / std::min(nmPerSample, fwhmNm / 8) - 1e-9)));
    const double step = nmPerSample / sub;
    const int n = count * sub;
    const double start = firstNm - step * (sub - 1) / 2.0;  // fine sample k of sample i: i*sub + k
    std::vector<double> logR(n, 0.0);
    const double lastNm = start + step * (n - 1);
    for (const SolarLine& l : lines) {
        if (l.nm < start - kMaxReachNm - 1 || l.nm > lastNm + kMaxReachNm + 1) continue;  // no need to solve it
        const LineShape s = solve_line_shape(l);
        const double reach = reachNm(s);
        if (l.nm + reach < start || l.nm - reach > lastNm) continue;
        const int i0 = std::max(0, static_cast<int>(std::floor((l.nm - reach - start) / step)));
        const int i1 = std::min(n - 1, static_cast<int>(std::ceil((l.nm + reach - start) / step)));
        const Voigt v(s.damping);
        for (int i = i0; i <= i1; ++i) {
            const double x = (start + i * step - l.nm) / s.dopplerNm;
            const double r = 1 - s.depth * (1 - std::exp(-s.tau0 * v(x)));
            logR[i] += std::log(std::max(r, 1e-6));
        }
    }
    // Instrument profile: Gaussian of the given FWHM, in fine samples, with mirrored ends.
    const double sigma = fwhmNm / (2 * std::sqrt(2 * std::log(2.0))) / step;
    const int half = static_cast<int>(std::ceil(4 * sigma));
    std::vector<double> kernel(2 * half + 1);
    double ksum = 0;
    for (int k = -half; k <= half; ++k) ksum += kernel[k + half] = std::exp(-0.5 * k * k / (sigma * sigma));
    for (double& k : kernel) k /= ksum;
    std::vector<double> r(n);
    for (int i = 0; i < n; ++i) r[i] = std::exp(logR[i]);
    const auto at = [&](int i) {
        if (i < 0) i = -i;
        if (i >= n) i = 2 * n - 2 - i;
        return r[std::clamp(i, 0, n - 1)];
    };
    std::vector<float> out(count);
    for (int c = 0; c < count; ++c) {
        double acc = 0;
        for (int k = 0; k < sub; ++k) {
            const int i = c * sub + k;
            double v = 0;
            for (int j = -half; j <= half; ++j) v += kernel[j + half] * at(i + j);
            acc += v;
        }
        out[c] = static_cast<float>(std::clamp(acc / sub, 0.0, 1.0));
    }
    return out;
}

}  // namespace pel::specmap
