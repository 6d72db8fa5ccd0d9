/*
 * Builds the list of absorption lines the atlas is drawn from. parse_solar_lines reads the
 * built-in CSV table into SolarLine records, converting angstroms to nm and milliangstroms to
 * picometres. telluric_o2_lines computes the oxygen band lines from band constants and marks them
 * telluric; their core stays at its default (not measured). atlas_lines appends the oxygen lines
 * to the table's and sorts the whole list by wavelength.
 */
#include "specmap/solar_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pel::specmap {

extern const char* const kSolarLinesCsv;  // generated from data/solar_lines.csv

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A field reads only as one whole finite number: a parse failure, text left after the number,
// infinity or NaN all give false.
bool readNumber(std::string_view s, double& v) {
    s = trim(s);
    if (s.empty()) return false;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(v);
}

// One oxygen band. strongestEwPm is the equivalent width given to the band's strongest line; every
// other line of the band is scaled to it.
struct Band {
    double originCm;  // band origin, vacuum wavenumber (cm^-1)
    double upperB;    // rotational constant of the upper level b1Sigma_g+ (v'), cm^-1
    double strongestEwPm;
};

}  // namespace

std::vector<SolarLine> parse_solar_lines(std::string_view csv) {
    std::vector<SolarLine> lines;
    bool header = true;
    int number = 0;
    // `number` counts every physical line, blank and comment lines included, so an error names the
    // file's own line. Fields are split at every comma with no quoting, so a name containing a
    // comma makes more than 5 fields and throws.
    while (!csv.empty()) {
        const size_t end = csv.find('\n');
        std::string_view row = csv.substr(0, end);
        csv = end == std::string_view::npos ? std::string_view() : csv.substr(end + 1);
        ++number;
        row = trim(row);
        if (row.empty() || row.front() == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string_view> f;
        for (size_t start = 0;;) {
            const size_t comma = row.find(',', start);
            f.push_back(trim(row.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        const auto bad = [&](const char* what) {
            return std::runtime_error("line table, line " + std::to_string(number) + ": " + what);
        };
        if (f.size() != 5) throw bad("expected 5 fields");
        SolarLine l;
        double angstrom = 0, ew = 0;
        if (!readNumber(f[0], angstrom) || angstrom < 3000 || angstrom > 10000) throw bad("bad wavelength");
        if (!readNumber(f[2], ew) || ew <= 0) throw bad("bad equivalent width");
        // The core field may be empty, which leaves core at -1 (not measured); when given, it must
        // lie strictly between 0 and 1.
        if (!f[3].empty() && (!readNumber(f[3], l.core) || l.core <= 0 || l.core >= 1)) throw bad("bad core intensity");
        if (f[1].empty()) throw bad("no species");
        // For example, "6562.8" gives 656.28 nm, and a width of 4020 mA gives 402 pm.
        l.nm = angstrom / 10;
        l.ewPm = ew / 10;
        l.species = std::string(f[1]);
        l.name = std::string(f[4]);
        lines.push_back(std::move(l));
    }
    return lines;
}

std::string_view solar_lines_csv() { return kSolarLinesCsv; }

double vacuum_to_air_nm(double vacuumNm) {
    // Worked example: 656.47 nm in vacuum gives s2 ≈ 2.3205 and n ≈ 1.000276, so the air
    // wavelength is ≈ 656.29 nm.
    const double s2 = std::pow(1000.0 / vacuumNm, 2);  // (1/lambda in microns)^2
    const double n = 1 + 1e-8 * (8342.13 + 2406030.0 / (130 - s2) + 15997.0 / (38.9 - s2));
    return vacuumNm / n;
}

std::vector<SolarLine> telluric_o2_lines() {
    // Ground state X3Sigma_g- v=0: B'' = 1.43777 cm^-1; only odd rotational levels N'' exist
    // for 16O2. Upper state b1Sigma_g+: B_v = 1.40037 - 0.01820 (v + 1/2).
    constexpr double lowerB = 1.43777;
    constexpr double hcOverK = 1.438777;  // cm K
    constexpr double airT = 250;          // K, the air column's mean temperature
    const Band bands[] = {{14525.66, 1.40037 - 0.0182 * 1.5, 12.0},   // B band (1,0)
                          {15902.42, 1.40037 - 0.0182 * 2.5, 1.2}};  // gamma band (2,0)
    std::vector<SolarLine> out;
    for (const Band& b : bands) {
        double strongest = 0;
        std::vector<std::pair<double, double>> raw;  // (vacuum wavenumber, relative strength)
        // There are 21 odd levels, N'' = 1..41, and each gives one R and one P line. Strength is
        // the Boltzmann population times the branch factor. `strongest` tracks the largest
        // strength of the band.
        for (int n = 1; n <= 41; n += 2) {
            const double lower = lowerB * n * (n + 1);
            const double pop = (2 * n + 1) * std::exp(-hcOverK * lower / airT);
            const double r = b.originCm + b.upperB * (n + 1) * (n + 2) - lower;  // R branch, N' = N''+1
            const double p = b.originCm + b.upperB * (n - 1) * n - lower;        // P branch, N' = N''-1
            raw.push_back({r, pop * (n + 1) / (2 * n + 1.0)});
            raw.push_back({p, pop * n / (2 * n + 1.0)});
            strongest = std::max({strongest, raw[raw.size() - 2].second, raw.back().second});
        }
        for (const auto& [sigma, s] : raw) {
            // With the B band's 12 pm, a line at a third of the strongest's strength gets 4 pm.
            // Lines under 0.05 pm are dropped.
            const double ew = b.strongestEwPm * s / strongest;
            if (ew < 0.05) continue;
            SolarLine l;
            // 1e7 / sigma turns cm^-1 into vacuum nm, e.g. 14525.66 cm^-1 gives 688.44 nm.
            l.nm = vacuum_to_air_nm(1e7 / sigma);
            l.species = "O2";
            l.ewPm = ew;
            l.telluric = true;
            out.push_back(std::move(l));
        }
    }
    std::sort(out.begin(), out.end(), [](const SolarLine& a, const SolarLine& b) { return a.nm < b.nm; });
    // Name the band heads: the shortest wavelength of each band.
    for (size_t i = 0; i < out.size(); ++i)
        if (i == 0 || out[i].nm - out[i - 1].nm > 20) out[i].name = out[i].nm > 660 ? "O2 B band" : "O2 gamma band";
    return out;
}

std::vector<SolarLine> atlas_lines() {
    std::vector<SolarLine> lines = parse_solar_lines(solar_lines_csv());
    std::vector<SolarLine> o2 = telluric_o2_lines();
    lines.insert(lines.end(), o2.begin(), o2.end());
    // The sort is stable and the table's lines go in first, so at equal wavelength a table line
    // stays ahead of an oxygen line.
    std::stable_sort(lines.begin(), lines.end(), [](const SolarLine& a, const SolarLine& b) { return a.nm < b.nm; });
    return lines;
}

}  // namespace pel::specmap
