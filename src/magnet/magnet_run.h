#pragma once
// The magnetogram run behind the Magnet tab and `pelorin-cli magnet`: name checks, computation and
// the nine result files. No widgets here; the tab and the command both call run_magnet().

#include <array>
#include <string>
#include <vector>

#include "core/file_list.h"
#include "magnet/magnet.h"
#include "magnet/magnet_colour.h"

namespace pel::magnet {

// The results, written in this order into the output folder (replacing files of those names).
// FITS (32-bit float, the header of the last input file): magnetogram, continuum, then the series
// means: right b-, left b-, right r-, left r-.
inline constexpr std::array<const char*, 6> kResultFits = {"mag_s.fits",    "mag_cont.fits", "tmp_b+45.fits",
                                                           "tmp_r+45.fits", "tmp_b-45.fits", "tmp_r-45.fits"};
// PNG, in picture order (top row first, as ORVA's PNGs and the scans as shown): the 16-bit
// magnetogram shifted by +32767 (0 outside the disk, 32767 for no field), its signed colour
// picture (magnet_colour.h, 8-bit) and the 16-bit continuum; the tab lists these three.
inline constexpr std::array<const char*, 3> kResultPng = {"mag_s.png", kResultColour, "mag_cont.png"};

struct MagnetRun {
    bool ok = false;                         // false: names, computation or writing failed (line printed)
    std::string racine_droite, racine_gauche;  // roots found by the name checks ("" after a name error)
    cv::Mat signal;                          // V, to show once the run is done (CV_32F, picture order)
    std::vector<std::string> fits_files;     // full paths of the FITS results written
    std::vector<std::string> file_results;   // full paths of the PNG results, in list order
    std::vector<std::string> result_names;   // their short names
    double clip = 0;                         // the field in full colour in mag_s_color.png
};

// Writes the nine results of `m` into `out_dir`, FITS then PNG, all put in place together.
// `clip`: the field shown in full colour in the colour picture (see clip_level). Returns the full
// paths in the order written. Throws IoError when a file cannot be written (then none is
// replaced). `spare` (optional) lends the arrays of the upright PNGs.
std::vector<std::string> write_magnet_results(const Magnetogram& m, const std::string& out_dir, double clip,
                                              MagnetBuffers* spare = nullptr);

// The compute action. `droite` and `gauche` are the chosen files of the right and left polarisation
// (short names or paths: only their file names count) in the order they were chosen; the series
// are read from `input_dir` as numbered 1..n from the counts, and the results written into
// `out_dir`. Prints the name-check lines and the computation's lines; the same scans given for
// both polarisations are refused with a line. On any failure nothing of
// the computation is written and the result has ok == false (a failed write prints "Erreur
// écriture fichier : ..." and keeps the files written before it).
// `spare` (optional) lends the arrays of the caller's earlier run and keeps this run's for the
// next (see MagnetBuffers). `clip`: the field in full colour in the colour picture; nullopt (or a
// level not above 0) for the 99.5th percentile of |field| on the disk.
MagnetRun run_magnet(const std::vector<std::string>& droite, const std::vector<std::string>& gauche,
                     const std::string& input_dir, const std::string& out_dir, const Progress& progress = {},
                     std::stop_token stop = {}, MagnetBuffers* spare = nullptr, std::optional<double> clip = std::nullopt);

// The same with each polarisation's series read from the folder of its own list (the folder of
// the files chosen for it), so that right and left scans kept in two folders are both found.
MagnetRun run_magnet(const FileList& droite, const FileList& gauche, const std::string& out_dir,
                     const Progress& progress = {}, std::stop_token stop = {}, MagnetBuffers* spare = nullptr,
                     std::optional<double> clip = std::nullopt);

}  // namespace pel::magnet
