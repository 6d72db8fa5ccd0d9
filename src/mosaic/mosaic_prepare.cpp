// Reading the strips of a mosaic and their disk geometry.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <opencv2/imgproc.hpp>
#include <optional>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/orva.h"
#include "core/print.h"
#include "mosaic/mosaic.h"

namespace pel {

void trad(const std::string& textFR, const std::string& textEN) { print(kMosaLang == 1 ? textFR : textEN); }

namespace {

// The extension of a path with its dot, taken from the file name ("" when it has none).
std::string extensionWithDot(const std::string& path) {
    const std::string name = short_name(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string withoutExtension(const std::string& path) {
    return path.substr(0, path.size() - extensionWithDot(path).size());
}

// The log ORVA wrote beside a strip.
std::string logPath(const std::string& path) { return get_baseline(withoutExtension(path)) + "_log.txt"; }

// A geometry or box value that must be a whole number.
class NotWhole : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

int wholeKeyword(const FitsHeader& hdr, const std::string& key) {
    const auto v = hdr.number(key);
    if (!v) throw NotWhole("missing keyword " + key);
    if (*v != std::floor(*v) || std::abs(*v) > 1e9) throw NotWhole("keyword " + key + " is not a whole number");
    return static_cast<int>(*v);
}

int wholeLogValue(const std::string& text) {
    try {
        const long v = LogGeometry::asInt(text);
        if (std::abs(v) > 1'000'000'000L) throw NotWhole("log value out of range: " + text);
        return static_cast<int>(v);
    } catch (const IoError& e) {
        throw NotWhole(e.what());
    }
}

struct Strip {
    std::string path;
    cv::Mat img;
    FitsHeader header;
    int w = 0, h = 0;
    int cx = 0, cy = 0, r = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    bool geometryRead = true;  // false when the log could not be read
};

// The first three planes of a colour picture, red, green, blue, 8 bits (a 16-bit file keeps the
// high byte of each sample); grey pictures as stored.
cv::Mat pictureAsStrip(const cv::Mat& picture) {
    cv::Mat img = picture;
    if (img.channels() == 2) cv::extractChannel(picture, img, 0);
    if (img.channels() >= 3) {
        cv::Mat rgb;
        cv::cvtColor(img, rgb, img.channels() == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
        if (rgb.depth() == CV_16U) {
            cv::Mat high(rgb.size(), CV_8UC3);
            for (int y = 0; y < rgb.rows; ++y) {
                const auto* s = rgb.ptr<std::uint16_t>(y);
                auto* d = high.ptr<std::uint8_t>(y);
                for (int i = 0; i < rgb.cols * 3; ++i) d[i] = static_cast<std::uint8_t>(s[i] >> 8);
            }
            rgb = high;
        } else if (rgb.depth() != CV_8U) {
            rgb.convertTo(rgb, CV_8UC3);
        }
        img = rgb;
    }
    cv::Mat flipped;
    cv::flip(img, flipped, 0);  // the mosaic counts rows from the bottom of the picture
    return flipped;
}

// Reads one FITS strip; throws IoError or NotWhole for the format error.
Strip readFits(const std::string& path) {
    Strip s;
    s.path = path;
    FitsImage f = read_fits_stored(path);
    s.img = f.image;
    s.header = std::move(f.header);
    s.h = s.header.has("NAXIS2") ? wholeKeyword(s.header, "NAXIS2") : s.img.rows;
    s.w = s.header.has("NAXIS1") ? wholeKeyword(s.header, "NAXIS1") : s.img.cols;
    s.cx = wholeKeyword(s.header, "CENTER_X");
    s.cy = wholeKeyword(s.header, "CENTER_Y");
    s.r = wholeKeyword(s.header, "SOLAR_R");
    print(path);
    trad("Centre x,y - rayon : " + joinParts(s.cx, s.cy, s.r), "Center x,y - radius : " + joinParts(s.cx, s.cy, s.r));
    print(s.w, " x ", s.h);
    print("");
    const char* box[] = {"ORVA_Y1", "ORVA_Y2", "ORVA_X1", "ORVA_X2"};
    if (std::all_of(std::begin(box), std::end(box), [&](const char* k) { return s.header.has(k); })) {
        s.y1 = wholeKeyword(s.header, "ORVA_Y1");
        s.y2 = wholeKeyword(s.header, "ORVA_Y2");
        s.x1 = wholeKeyword(s.header, "ORVA_X1");
        s.x2 = wholeKeyword(s.header, "ORVA_X2");
    } else {
        print("Processed with too old version of Orva");
        const LogGeometry g = decode_log(logPath(path));
        s.y1 = wholeLogValue(g.ay1);
        s.y2 = wholeLogValue(g.ay2);
        s.x1 = wholeLogValue(g.ax1);
        s.x2 = wholeLogValue(g.ax2);
    }
    return s;
}

// Reads one PNG (or TIFF) strip; throws IoError or NotWhole for the format error.
Strip readPng(const std::string& path) {
    Strip s;
    s.path = path;
    s.img = pictureAsStrip(read_image(path));
    s.h = s.img.rows;
    s.w = s.img.cols;
    const LogGeometry g = decode_log(logPath(path));
    if (!g.diskRead()) {
        s.geometryRead = false;
        return s;
    }
    if (!g.boxRead()) throw NotWhole("no box line in " + logPath(path));
    s.cx = wholeLogValue(g.cx);
    s.cy = wholeLogValue(g.cy);
    s.r = wholeLogValue(g.sr);
    s.y1 = wholeLogValue(g.ay1);
    s.y2 = wholeLogValue(g.ay2);
    s.x1 = wholeLogValue(g.ax1);
    s.x2 = wholeLogValue(g.ax2);
    return s;
}

// The assembly divides by the radius and takes rows y1 up to y2 of the strip: anything else is not
// the disk image of one of ORVA's scans.
bool isDiskStrip(const Strip& s) {
    if (s.r > 0 && s.y1 >= 0 && s.y1 <= s.y2 && s.y2 <= s.h) return true;
    trad("Pas une image de disque solaire : " + short_name(s.path) + " (rayon " + joinParts(s.r) + ", lignes " +
             joinParts(s.y1) + " à " + joinParts(s.y2) + " sur " + joinParts(s.h) + ")",
         "Not a solar disk image: " + short_name(s.path) + " (radius " + joinParts(s.r) + ", rows " + joinParts(s.y1) +
             " to " + joinParts(s.y2) + " of " + joinParts(s.h) + ")");
    return false;
}

// Strips are brought to the radius of the first by resizing; a radius four times larger or smaller
// is another instrument or another object, and would make an image sixteen times too large.
constexpr double kMaxRadiusRatio = 4.0;

std::string namesLine(const std::vector<std::string>& files) {
    std::string line = "[";
    for (std::size_t i = 0; i < files.size(); ++i) line += (i ? ", '" : "'") + short_name(files[i]) + "'";
    return line + "]";
}

}  // namespace

MosaicFiles prepare_files(const std::vector<std::string>& ImgFiles) {
    MosaicFiles out;
    if (ImgFiles.size() < 2) {
        trad("Sélectionner au moins 2 fichiers", "Select at least 2 files");
        return out;
    }
    // The same strip twice (under two names, through a link too) would make a seam of a strip with
    // itself.
    for (std::size_t i = 0; i < ImgFiles.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            std::error_code ec;
            if (ImgFiles[i] == ImgFiles[j] || std::filesystem::equivalent(ImgFiles[i], ImgFiles[j], ec)) {
                trad("Le même fichier est donné deux fois : " + short_name(ImgFiles[i]),
                     "The same file is given twice: " + short_name(ImgFiles[i]));
                return out;
            }
        }
    out.ext = extensionWithDot(ImgFiles[0]);
    const bool fits = out.ext == ".fits";

    auto formatError = [&]() {
        trad("Probleme de format de fichiers", "Error in files format");
        trad("Verifier entête fits", "Check file header");
        trad("Mots clefs CENTER_X, CENTER_Y, SOLAR_R", "Keywords CENTER_X, CENTER_Y, SOLAR_R");
        print(namesLine(ImgFiles));
        print("");
        if (!fits) print("file not selected");
        MosaicFiles failed;
        failed.ext = out.ext;
        return failed;
    };

    bool flagError = false;
    std::vector<Strip> strips;
    for (const auto& path : ImgFiles) {
        try {
            if (fits) strips.push_back(readFits(path));
            else if (out.ext == ".png" || out.ext == ".tif" || out.ext == ".tiff") strips.push_back(readPng(path));
            else return formatError();
        } catch (const std::runtime_error& e) {  // IoError, NotWhole
            print(e.what());
            return formatError();
        }
        if (!strips.back().geometryRead) flagError = true;
        else if (!isDiskStrip(strips.back())) flagError = true;
    }

    for (const auto& s : strips) {
        out.iw.push_back(s.w);
        out.ih.push_back(s.h);
    }
    for (const auto& s : strips)
        if (s.w != strips[0].w || s.h != strips[0].h || s.img.cols != s.w || s.img.rows != s.h ||
            s.img.channels() != strips[0].img.channels()) {
            trad("Les images n'ont pas la même dimension !!", "Images do not have same dimension !!");
            return formatError();
        }

    std::stable_sort(strips.begin(), strips.end(), [](const Strip& a, const Strip& b) { return a.cy > b.cy; });
    if (!flagError)
        for (const auto& s : strips) {
            const double ratio = double(strips[0].r) / s.r;
            if (ratio > kMaxRadiusRatio || ratio < 1 / kMaxRadiusRatio) {
                trad("Rayon du disque incompatible avec la première image : " + short_name(s.path) + " (rayon " +
                         joinParts(s.r) + ", première " + joinParts(strips[0].r) + ")",
                     "Disk radius incompatible with the first image: " + short_name(s.path) + " (radius " +
                         joinParts(s.r) + ", first " + joinParts(strips[0].r) + ")");
                flagError = true;
            }
        }
    for (auto& s : strips) {
        out.files.push_back(s.path);
        out.myimg.push_back(s.img);
        out.headers.push_back(std::move(s.header));
        out.centerX.push_back(s.cx);
        out.centerY.push_back(s.cy);
        out.solarR.push_back(s.r);
        out.x1.push_back(s.x1);
        out.x2.push_back(s.x2);
        out.y1.push_back(s.y1);
        out.y2.push_back(s.y2);
    }
    out.flag_error = flagError;
    return out;
}

}  // namespace pel
