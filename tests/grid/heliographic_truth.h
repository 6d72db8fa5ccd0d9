// Written by make_heliographic_truth.py (sunpy 4.1.2, astropy 5.2.1): do not edit.
#pragma once

namespace pel::grid::truth {

// The fractional Carrington rotation number of a date.
struct RotationTruth {
    const char* date;
    double rotation;
};

inline constexpr RotationTruth kRotations[] = {
    {"1992-10-13T00:00:00", 1861.33716},
    {"2024-01-01T00:00:00", 2279.36831},
    {"2024-03-31T00:00:00", 2282.66144},
    {"2026-09-08T14:15:05", 2315.36074},
    {"1853-12-01T00:00:00", 1.77215},
    {"2025-07-16T05:03:02", 2299.98162},
    {"2025-07-17T05:03:02", 2300.01838},
    {"2025-08-12T10:17:44", 2300.98164},
    {"2025-08-13T10:17:44", 2301.01836},
};

// A point of the disk: Stonyhurst latitude and longitude (degrees, west positive), its offsets
// from the disk centre on the sky, east and north, in apparent radii, its Carrington longitude.
struct PointTruth {
    const char* date;
    int lat, lon;
    double east, north, carrington;
};

inline constexpr PointTruth kPoints[] = {
    {"2026-09-08T14:15:05", 0, 0, -0.049124, -0.116916, 230.1343},
    {"2026-09-08T14:15:05", 20, -30, 0.526862, 0.036229, 200.1343},
    {"2026-09-08T14:15:05", -35, 45, -0.784546, -0.368460, 275.1343},
    {"2026-09-08T14:15:05", 60, 10, 0.229286, 0.770473, 240.1343},
    {"2026-09-08T14:15:05", -10, -70, 0.771078, -0.557277, 160.1343},
    {"2026-09-08T14:15:05", 45, 60, -0.310769, 0.844456, 290.1343},
    {"2024-03-31T00:00:00", 0, 0, -0.050715, 0.103463, 121.8832},
    {"2024-03-31T00:00:00", 20, -30, 0.232097, 0.597829, 91.8832},
    {"2024-03-31T00:00:00", -35, 45, -0.299452, -0.709035, 166.8832},
    {"2024-03-31T00:00:00", 60, 10, -0.482347, 0.786418, 131.8832},
    {"2024-03-31T00:00:00", -10, -70, 0.891348, 0.287577, 51.8832},
    {"2024-03-31T00:00:00", 45, 60, -0.877985, 0.398123, 181.8832},
};

}  // namespace pel::grid::truth
