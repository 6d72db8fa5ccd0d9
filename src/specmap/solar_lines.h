#pragma once
// The Fraunhofer lines the atlas is drawn from, and the telluric oxygen bands.

#include <string>
#include <string_view>
#include <vector>

namespace pel::specmap {

// One absorption line of the spectrum seen from the ground at disk centre.
struct SolarLine {
    double nm = 0;          // air wavelength, nm
    std::string species;    // "Fe I", "H I", "O2", ...
    double ewPm = 0;        // equivalent width, picometres (10 mA)
    double core = -1;       // residual intensity at the core when measured, else < 0
    std::string name;       // name written beside the line on the annotated atlas, may be empty
    bool telluric = false;  // formed in the Earth's atmosphere
};

// Parses the line table (text of src/specmap/data/solar_lines.csv: '#' comments, one header
// line, then "wavelength_A,species,ew_mA,core,name"). Throws std::runtime_error naming the line
// on a malformed record (missing field, a number that does not read, a wavelength outside
// 300..1000 nm, a width that is not positive).
std::vector<SolarLine> parse_solar_lines(std::string_view csv);

// The committed table, built into the program.
std::string_view solar_lines_csv();

// The rotational lines of the telluric oxygen bands in 378..698 nm (b-X (1,0) "B" at 686.7 nm
// and (2,0) "gamma" at 627.7 nm), computed from the band origins and rotational constants for
// an atmosphere at 250 K; one line per branch member (spin components are not split).
std::vector<SolarLine> telluric_o2_lines();

// The table and the telluric lines together, sorted by wavelength.
std::vector<SolarLine> atlas_lines();

// Air wavelength (nm) of a vacuum wavelength (nm), standard air (Edlen 1966).
double vacuum_to_air_nm(double vacuumNm);

}  // namespace pel::specmap
