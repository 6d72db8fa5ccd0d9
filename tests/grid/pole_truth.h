// Written by make_pole_truth.py (sunpy 4.1.2, astropy 5.2.1): do not edit.
#pragma once

namespace pel::grid::truth {

// The poles on the sky: offsets from the disk centre, east and north, in apparent radii.
struct PoleTruth {
    const char* date;
    double p, b0;
    double northEast, northNorth, southEast, southNorth;
};

inline constexpr PoleTruth kPoles[] = {
    {"2024-03-31T00:00:00", -26.1126, -6.5858, -0.436998, 0.891525, 0.437465, -0.892477},
    {"2026-03-06T09:30:12.500", -22.7613, -7.2521, -0.383568, 0.914203, 0.384022, -0.915285},
    {"2024-07-09T00:00:00", 1.1317, 3.7510, 0.019712, 0.997955, -0.019701, -0.997359},
    {"2026-09-08T14:15:05", 22.7901, 7.2522, 0.384480, 0.915080, -0.384033, -0.914015},
    {"1992-10-13T00:00:00", 26.2737, 5.9898, 0.440452, 0.892221, -0.440024, -0.891354},
};

}  // namespace pel::grid::truth
