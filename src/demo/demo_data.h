#pragma once
// The demo data set: ORVA-like outputs that every tool of Pelorin can work on.

#include <string>
#include <vector>

namespace pel::demo {

// The file that marks a folder as the demo's: written first, so that a later run (or one after
// a run stopped half-way) may write over the demo's own files.
inline constexpr const char* kDemoMark = ".pelorin-demo";

// Writes the whole data set into `dir` (created when missing), printing one line per folder.
// Deterministic: the same files every time. Throws IoError when a file cannot be written, and,
// before writing anything, when `dir` holds one of the demo's folders (stack/, mosaic/, ...)
// without the demo's mark: those are someone else's files.
void write_demo_data(const std::string& dir);

// The animation series in dir/anim: ten disk images over forty minutes, unevenly spaced, the
// surface turning with the Sun, each with its ORVA log carrying its observation time.
void write_anim_demo(const std::string& dir);

// Creates base/sub (and its parents) and returns its path. Throws IoError when it cannot.
std::string make_demo_dir(const std::string& base, const std::string& sub);

// An ORVA-like log: disk line, box line and time line, plus a few other lines ORVA writes.
// `utc` is "YYYY-MM-DDTHH:MM:SS.fff".
void write_orva_log(const std::string& path, const std::string& serName, int cx, int cy, int radius, int y1, int y2,
                    int x1, int x2, const std::string& utc);

}  // namespace pel::demo
