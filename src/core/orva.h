#pragma once
// What the program knows of ORVA's outputs: file names, the base-name rule that leads from an
// image to its log, the log lines read (disk, box, time) and the disk radius look-up.

#include <cstdint>
#include <optional>
#include <string>

namespace pel {

// Base name of an ORVA output: a leading "st" (our stacking prefix) is dropped from the file
// name, then the text before the last "_color" (else the last "_") is kept.
// "D/_sun01_disk" -> "D/_sun01"; "D/st_sun01_disk" -> "D/_sun01".
std::string get_baseline(const std::string& f);

// Image name -> the name its log is found under: every "halvik" becomes "_scan".
std::string halvik_to_scan(const std::string& image_name);

// SER file name (with ".ser") -> the base of its images: "_" + name less its last four
// characters; a base holding "_scan" gets "halvik" in its place and loses its first character.
std::string ser_to_image_base(const std::string& ser_name);

// Log name of an image, for a log looked up in `dir` (the working directory): the file name with
// "halvik" replaced, without extension, through the base-name rule, + "_log.txt".
std::string log_name_for_image(const std::string& image_path, const std::string& dir);

// A secondary ORVA output: `dir`/Complements/`name` when it exists, else `dir`/`name` when it
// exists, else nullopt.
std::optional<std::string> find_complement(const std::string& dir, const std::string& name);

// Disk geometry and box read from a log. Each field holds the text found in the log, or "" where
// the log gave nothing (numeric value 0).
struct LogGeometry {
    std::string cx, cy, sr;         // disk centre (column, row) and radius; set when the disk line was read
    std::string ay1, ay2, ax1, ax2;  // box rows and columns; set when a box line was read

    bool diskRead() const { return !sr.empty(); }
    bool boxRead() const { return !ay1.empty(); }
    // A field as a whole number: 0 for "", IoError for text that is not a decimal number.
    static long asInt(const std::string& field);
    // A field as a number (decimals allowed): 0 for "".
    static double asDouble(const std::string& field);
};

// Reads the disk line ("xcc,ycc" first, else "xc,yc") and the "Coord" box line. On an unreadable
// file, a missing disk line or too few pieces prints "Erreur fichier :  <flog>" and returns zeros.
LogGeometry decode_log(const std::string& flog);

// Observation time of the scan, from the first line holding "UTC", as local time -> whole
// seconds since 1970. Prints "Erreur fichier : <fich>" and returns 0 on any failure.
std::int64_t get_serialtime_from_log(const std::string& fich);

// Disk radius of a "fits" image (keyword SOLAR_R) or a "png" image (its log in `working_dir`);
// 0 when not found. Prints "radius : <r>".
double get_radius(const std::string& filename, const std::string& working_dir);

}  // namespace pel
