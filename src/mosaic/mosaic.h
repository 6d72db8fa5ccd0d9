#pragma once
// The mosaic: partial scans of the solar disk (ORVA's strips), each overlapping the next, joined
// into one full disk by the multiresolution spline and cut to a square around the disk.
//
// prepare_files reads the strips and their disk geometry; create_mosa assembles and writes them;
// run_mosaic does both (and the sharpened copy) for the mosaic tab and `pelorin-cli mosaic`.
// Every message is a printed line (core/print.h), printed as the run goes, so a job that forwards
// printed lines shows the pair lines as they come. No widgets here.

#include <opencv2/core.hpp>
#include <stop_token>
#include <string>
#include <vector>

#include "core/fits_header.h"
#include "core/progress.h"

namespace pel {

class OutputBatch;

// The mosaic's own two-language printer: its language selector is fixed on French.
constexpr int kMosaLang = 1;
void trad(const std::string& textFR, const std::string& textEN);

// The strips of a mosaic as prepare_files returns them. Rows count from the bottom of the picture
// (FITS order): PNG pictures are turned upside down on reading, FITS data are kept as stored.
struct MosaicFiles {
    bool flag_error = true;
    std::string ext;                    // type of every strip: the first file's extension with its dot
    std::vector<std::string> files;     // full paths, in image order
    std::vector<cv::Mat> myimg;         // grey (8 or 16 bit, or the FITS type) or three planes red, green, blue
    std::vector<FitsHeader> headers;    // FITS strips: each file's primary header, in image order
    std::vector<int> iw, ih;            // widths and heights, in the order of the selection
    std::vector<int> centerX, centerY, solarR;
    std::vector<int> x1, x2, y1, y2;    // box: rows y1 up to (not including) y2 are the scanned band
};

// Reads the selected strips (full paths, at least two, all read as the first file's type):
// FITS with CENTER_X, CENTER_Y, SOLAR_R and the ORVA_ box keywords (from the log when they are
// missing), PNG with the disk and box lines of their log beside them. Sorted by decreasing disk
// centre row. Every failure prints its lines and returns flag_error set: fewer than two files, a
// log that cannot be read, a missing keyword or box line, a value that is not a whole number, a
// file that cannot be read, another type, sizes that differ, and a strip that is not a disk image
// (radius not positive, box rows outside the picture).
MosaicFiles prepare_files(const std::vector<std::string>& ImgFiles);

// Choices of a run. `registration`: each strip is moved by the shift measured on its overlap with
// the strip before it (the logged position is kept when the overlap has too little structure).
// `layers`: the deepest pyramid; each pair's overlap may ask for fewer levels.
struct MosaicOptions {
    bool registration = true;
    int layers = 7;
    // When given, the files are written under names staged there and put in place by whoever
    // commits it (run_mosaic, once the sharpened copy is written too).
    OutputBatch* batch = nullptr;
};

enum class MosaicStatus {
    Done,        // files written
    Failed,      // the reason was printed (preparation, overlap, a file that cannot be written)
};

struct MosaicResult {
    MosaicStatus status = MosaicStatus::Failed;
    cv::Mat im;                          // the stretched mosaic, CV_16U, row 0 at the top; grey or red-green-blue
    int planes = 0;                      // 1 or 3
    std::string nom_base;                // output names: nom_base + ".fits", ".png"
    cv::Point centre;                    // the disk centre in the mosaic: column, row from the bottom
    std::vector<std::string> written;    // full paths of the files written, in writing order
    cv::Mat sharp;                       // the sharpened copy (run_mosaic with a sharpening level), as `im`
    bool fits = false;                   // a FITS mosaic was written beside the PNG
};

// Assembles the prepared strips (taken over: they are corrected and resized in place) and writes
// nom_base.fits (FITS strips: signed 64-bit samples, the first strip's header with the disk centre
// and box of the mosaic itself, no scaling keywords) and nom_base.png (16-bit, stretched between the 25th percentile
// and 1.05 x the 99.9999th) into `WorkDir`, replacing files of the same name.
// An overlap of 40 rows or less in any pair ends it with nothing written. The success lines are
// run_mosaic's, printed once every file of the run (the sharpened copies too) is written.
// `progress` after each step (a pair measured, a pyramid joined, a plane collapsed, the files
// written); `stop` is looked at between steps: a stop throws Stopped with nothing written.
MosaicResult create_mosa(const std::string& WorkDir, MosaicFiles strips, const MosaicOptions& options = {},
                         const Progress& progress = {}, std::stop_token stop = {});

// Pyramid depth that a seam with `overlap` rows of common ground can carry (1 to 7): the coarsest
// level's filters reach about 6 x 2^depth rows, which must stay inside the overlap.
int depth_for_overlap(int overlap);

// Output names: the first file's bare name before its first dot, "-", the last one's the same way.
std::string mosaic_base_name(const std::vector<std::string>& files);

// The whole run of the mosaic tab: prepare_files on `file_list` ("Erreur lecture géométrie" when it
// fails), create_mosa into `workDir`, and with `sharpLevel` 1..3 the sharpened copy of the
// stretched mosaic: nom_base_sharp.png, and nom_base_sharp.fits for a grey mosaic (16-bit,
// rows in FITS order like the mosaic FITS). sharpLevel 0 writes no copy. A stop throws Stopped
// and leaves the folder as it was.
MosaicResult run_mosaic(const std::vector<std::string>& file_list, const std::string& workDir, int sharpLevel,
                        const MosaicOptions& options = {}, const Progress& progress = {},
                        std::stop_token stop = {});

}  // namespace pel
