/*
 * Parses names and logs of ORVA outputs. Name-rewriting functions lead from an image to its base
 * name and its log file, and the log readers scan its lines for the disk, box and UTC entries. The
 * readers print a translated message and return zeros rather than throwing. LogGeometry keeps the
 * raw text, and its asInt and asDouble throw on malformed numbers. get_radius combines these,
 * taking the radius from a FITS header or from a PNG's log.
 */
#include "core/orva.h"

#include <QtGlobal>

#include <charconv>
#include <ctime>
#include <fstream>
#include <vector>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"

namespace pel {

namespace {

// Printed in the window's language, like the lines of the tools that call these readers.
const char* const kMsgFileError = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur fichier : ");
// QT_TRANSLATE_NOOP only marks the text for translation; tr() translates it when it is printed.
const char* const kMsgFitsHeader = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur entete fits");

// Lines of a text file without their line breaks; nullopt when it cannot be read.
std::optional<std::vector<std::string>> readLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    constexpr std::size_t kMaxLines = 1'000'000;  // a log is a few dozen lines
    // Reading stops after kMaxLines lines, and the rest of the file is ignored. The '\r' of
    // Windows line ends is removed.
    while (std::getline(in, line) && lines.size() < kMaxLines) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    // Only bad() marks a read error; reaching end of file sets eof and fail, which is normal here.
    if (in.bad()) return std::nullopt;
    return lines;
}

// Adjacent separators give empty pieces: "a  b" split on ' ' gives {"a", "", "b"}, and "" gives
// {""}. decode_log's indices count these empty pieces.
std::vector<std::string> splitAt(const std::string& text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        auto pos = text.find(sep, start);
        if (pos == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

// Text between the first and the second ':' (or to the end when there is no second one).
std::optional<std::string> betweenColons(const std::string& line) {
    // Example: "Disk: 1 2: x" gives " 1 2", and "Disk: 1 2" also gives " 1 2".
    auto a = line.find(':');
    if (a == std::string::npos) return std::nullopt;
    auto b = line.find(':', a + 1);
    return line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// Only an optional '-' and digits are accepted: "+5", "12a" and "" fail.
bool parseWhole(const std::string& text, int& out) {
    if (text.empty()) return false;
    auto res = std::from_chars(text.data(), text.data() + text.size(), out);
    return res.ec == std::errc() && res.ptr == text.data() + text.size();
}

}  // namespace

std::string get_baseline(const std::string& f) {
    std::string path = f;
    const std::string dir = get_dirpath(f);
    std::string name = short_name(f);
    // Only a leading "st" counts, since rfind from position 0 tests for a prefix.
    if (name.rfind("st", 0) == 0) path = dir + "/" + name.substr(2);
    auto pos = path.rfind("_color");
    if (pos == std::string::npos) pos = path.rfind('_');
    if (pos == std::string::npos) return path;  // no base name: the log look-up fails anyway
    return path.substr(0, pos);
}

std::string halvik_to_scan(const std::string& image_name) { return replace_all(image_name, "halvik", "_scan"); }

std::string ser_to_image_base(const std::string& ser_name) {
    // Example: "sun_scan01.ser" gives "_sun_scan01", then "_sunhalvik01", then "sunhalvik01". A
    // name of fewer than four characters gives "_".
    std::string stem = ser_name.size() >= 4 ? ser_name.substr(0, ser_name.size() - 4) : std::string();
    std::string base = "_" + stem;
    if (base.find("_scan") != std::string::npos) {
        base = replace_all(base, "_scan", "halvik");
        base.erase(0, 1);
    }
    return base;
}

std::string log_name_for_image(const std::string& image_path, const std::string& dir) {
    std::string name = halvik_to_scan(short_name(image_path));
    auto dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    std::string base = get_baseline(name);
    // When get_baseline joins a directory part, base may begin with '/'; dropping it keeps the
    // name relative for join_path.
    if (!base.empty() && base.front() == '/') base.erase(0, 1);
    return join_path(dir, base + "_log.txt");
}

std::optional<std::string> find_complement(const std::string& dir, const std::string& name) {
    // The Complements subfolder is tried first.
    for (const auto& candidate : {join_path(join_path(dir, "Complements"), name), join_path(dir, name)})
        if (file_exist(candidate)) return candidate;
    return std::nullopt;
}

// A leading '+' is removed because from_chars rejects it: "+12" gives 12, while "12.5" or " 12"
// throw.
long LogGeometry::asInt(const std::string& field) {
    if (field.empty()) return 0;
    std::string t = field;
    if (t.front() == '+') t.erase(0, 1);
    long v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size())
        throw IoError("invalid number in log: '" + field + "'");
    return v;
}

// Unlike asInt, this keeps a leading '+', so "+1.5" throws, as does any surrounding space.
double LogGeometry::asDouble(const std::string& field) {
    if (field.empty()) return 0;
    double v = 0;
    auto res = std::from_chars(field.data(), field.data() + field.size(), v);
    if (res.ec != std::errc() || res.ptr != field.data() + field.size())
        throw IoError("invalid number in log: '" + field + "'");
    return v;
}

LogGeometry decode_log(const std::string& flog) {
    auto fail = [&] {
        print(tr(kMsgFileError), flog);
        return LogGeometry{};
    };
    auto lines = readLines(flog);
    if (!lines) return fail();

    const std::string* disk = nullptr;
    for (const auto& l : *lines)
        if (l.find("xcc,ycc") != std::string::npos) { disk = &l; break; }
    if (!disk)
        for (const auto& l : *lines)
            if (l.find("xc,yc") != std::string::npos) { disk = &l; break; }
    if (!disk) return fail();

    LogGeometry g;
    auto diskText = betweenColons(*disk);
    if (!diskText) return fail();
    // Example: "xc,yc : 512 480 300" gives " 512 480 300" and the pieces {"", "512", "480",
    // "300"}, so cx is "512", cy is "480" and sr is "300"; pieces[0] is whatever precedes the
    // first space.
    auto pieces = splitAt(*diskText, ' ');
    if (pieces.size() < 4) return fail();
    g.cx = pieces[1];
    g.cy = pieces[2];
    g.sr = pieces[3];
    if (g.sr.empty()) return fail();

    // Only the first line starting with "Coord" is used. A malformed one returns an empty
    // LogGeometry, discarding the disk fields already read.
    for (const auto& l : *lines) {
        if (l.compare(0, 5, "Coord") != 0) continue;
        auto boxText = betweenColons(l);
        if (!boxText) return fail();
        auto bp = splitAt(*boxText, ' ');
        if (bp.size() < 3) return fail();
        // Example: "Coord : 10,20 30,40" gives bp {"", "10,20", "30,40"}, so the rows are 10 and
        // 20 and the columns 30 and 40.
        auto ys = splitAt(bp[1], ',');
        auto xs = splitAt(bp[2], ',');
        if (ys.size() < 2 || xs.size() < 2 || ys[0].empty()) return fail();
        g.ay1 = ys[0];
        g.ay2 = ys[1];
        g.ax1 = xs[0];
        g.ax2 = xs[1];
        break;
    }
    return g;
}

std::int64_t get_serialtime_from_log(const std::string& fich) {
    auto fail = [&] {
        print(tr(kMsgFileError), fich);
        return std::int64_t{0};
    };
    auto lines = readLines(fich);
    if (!lines) return fail();
    const std::string* found = nullptr;
    for (const auto& l : *lines)
        if (l.find("UTC") != std::string::npos) { found = &l; break; }
    if (!found) return fail();
    std::string line = *found;
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    auto at = line.find("UTC :");
    if (at == std::string::npos) return fail();
    std::string rest = line.substr(at + 5);
    if (rest.size() < 2) return fail();
    // The first character after "UTC :" and the last character of the trimmed line are dropped.
    // The remaining stamp must be year-month-day, 'T', then hour:minute:second.fraction.
    rest = rest.substr(1, rest.size() - 2);
    auto dt = splitAt(rest, 'T');
    if (dt.size() != 2) return fail();
    auto date = splitAt(dt[0], '-');
    auto time = splitAt(dt[1], ':');
    if (date.size() != 3 || time.size() != 3) return fail();
    auto secParts = splitAt(time[2], '.');
    // The fractional part must be present, but it is only validated and never used.
    if (secParts.size() != 2) return fail();
    int year, month, day, hour, minute, second, fraction;
    if (!parseWhole(date[0], year) || !parseWhole(date[1], month) || !parseWhole(date[2], day) ||
        !parseWhole(time[0], hour) || !parseWhole(time[1], minute) || !parseWhole(secParts[0], second) ||
        !parseWhole(secParts[1], fraction))
        return fail();
    // Day 31 passes for any month, and second 60 is allowed. mktime normalises both, rolling over
    // into the next month or minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 60 || year < 1900 || year > 9999)
        return fail();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies, so the stamp is taken as local time.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return fail();
    return static_cast<std::int64_t>(t);
}

double get_radius(const std::string& filename, const std::string& working_dir) {
    double radius = 0;
    const std::string ext = get_extension(filename);
    if (ext == "fits") {
        try {
            auto img = read_fits_image(filename);
            // A missing SOLAR_R keyword prints the header message and leaves the radius at 0.
            if (auto r = img.header.number("SOLAR_R")) radius = *r;
            else print(tr(kMsgFitsHeader));
        } catch (const IoError& e) {
            print(e.what());
            print(tr(kMsgFitsHeader));
        }
    } else if (ext == "png") {
        auto g = decode_log(log_name_for_image(filename, working_dir));
        try {
            // A log without a disk line leaves sr empty, which gives 0; malformed text is caught
            // and also gives 0.
            radius = LogGeometry::asDouble(g.sr);
        } catch (const IoError&) {
            radius = 0;
        }
    }
    print("radius : ", radius);
    return radius;
}

}  // namespace pel
