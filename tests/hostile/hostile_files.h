#pragma once
// Hostile inputs for pelorin-cli and the window, written into one folder: oversized but valid
// images, absurd headers, NaN samples, cut-short files, folders named like images, outputs that
// may not be replaced. Each file's name says what it is (see hostile_files.cpp).

#include <map>
#include <string>

namespace pel::testing {

// Writes every hostile file into `dir` (which exists). Takes a few seconds: the 30000 x 30000
// PNG is deflated for real.
void write_hostile_files(const std::string& dir);

// Every regular file under `dir` (names relative to it) with a checksum of its content.
std::map<std::string, std::string> file_checksums(const std::string& dir);

// The temporary files of replacing writes left under `dir` (names), if any.
std::string temp_files_left(const std::string& dir);

}  // namespace pel::testing
