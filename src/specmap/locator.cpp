#include "specmap/locator.h"

#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include <QString>

#include "core/decimal_text.h"
#include "core/image_io.h"
#include "core/print.h"
#include "specmap/atlas.h"
#include "specmap/specmap_messages.h"

namespace pel::specmap {

namespace {

bool uniformRows(const cv::Mat& img) {
    for (int y = 0; y < img.rows; ++y) {
        const uchar* p = img.ptr<uchar>(y);
        for (int x = 1; x < img.cols; ++x)
            if (p[x] != p[0]) return false;
    }
    return true;
}

std::string tooTall(double profileRows, int atlasRows) {
    return tr(kMsgTooTall) + " " + toText(static_cast<long long>(profileRows)) + " > " + toText(atlasRows);
}

}  // namespace

std::optional<double> parse_pixel_size(std::string_view text) {
    const std::optional<double> v = parse_decimal(text);
    if (!v || *v <= 0) return std::nullopt;
    return v;
}

cv::Mat to_grey8(const cv::Mat& picture) {
    if (picture.empty()) return {};
    cv::Mat grey;
    switch (picture.channels()) {
        case 1: grey = picture; break;
        case 3: cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY); break;
        case 4: cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY); break;
        default: throw LocateError(tr(kMsgPlanes) + " " + std::to_string(picture.channels()));
    }
    cv::Mat out;
    switch (grey.depth()) {
        case CV_8U: out = grey.clone(); break;
        case CV_16U:
            // The high byte, as a grey 8-bit read of a 16-bit file keeps it.
            out.create(grey.size(), CV_8U);
            for (int y = 0; y < grey.rows; ++y) {
                const uint16_t* s = grey.ptr<uint16_t>(y);
                uchar* d = out.ptr<uchar>(y);
                for (int x = 0; x < grey.cols; ++x) d[x] = static_cast<uchar>(s[x] >> 8);
            }
            break;
        default: grey.convertTo(out, CV_8U); break;
    }
    return out;
}

cv::Mat synth_spectrum(const cv::Mat& template_, double ratio_pix) {
    if (template_.empty() || template_.type() != CV_8UC1) throw LocateError(tr(kMsgNoPicture));
    if (!(ratio_pix > 0) || !std::isfinite(ratio_pix))
        throw LocateError(tr(kMsgPixelSize) + " " + toText(ratio_pix * kAtlasPixelSize));
    cv::Mat img = template_;
    if (ratio_pix != 1) {
        const double rows = std::trunc(template_.rows * ratio_pix);
        if (rows < 1) throw LocateError(tr(kMsgEmptyProfile) + " " + toText(ratio_pix * kAtlasPixelSize));
        if (rows > 1e6) throw LocateError(tr(kMsgTooTall) + " " + toText(rows));
        cv::Mat resized, blurred;
        cv::resize(template_, resized, cv::Size(template_.cols, static_cast<int>(rows)), 0, 0, cv::INTER_LANCZOS4);
        // Along each row only: 5 samples wide, 1 high, sigma 4, mirrored border without the edge.
        cv::GaussianBlur(resized, blurred, cv::Size(5, 1), 4, 0, cv::BORDER_REFLECT_101);
        img = blurred;
    }
    // The middle 200 columns, or the whole width of a narrower picture.
    int c0 = 0, c1 = img.cols;
    if (img.cols >= kProfileBand) {
        c0 = img.cols / 2 - kProfileBand / 2;
        c1 = img.cols / 2 + kProfileBand / 2;
    }
    cv::Mat profile(img.rows, kProfileCols, CV_8U);
    for (int y = 0; y < img.rows; ++y) {
        const uchar* p = img.ptr<uchar>(y);
        double sum = 0;
        for (int x = c0; x < c1; ++x) sum += p[x];
        profile.row(y).setTo(static_cast<uchar>(sum / (c1 - c0)));  // truncation
    }
    return profile;
}

cv::Point template_locate(const cv::Mat& img_r, const cv::Mat& temp_r) { return best_match(img_r, temp_r).at; }

MatchPeak best_match(const cv::Mat& img_r, const cv::Mat& temp_r) {
    if (img_r.empty() || temp_r.empty() || img_r.type() != CV_8UC1 || temp_r.type() != CV_8UC1)
        throw LocateError(tr(kMsgNoPicture));
    if (temp_r.rows > img_r.rows || temp_r.cols > img_r.cols) throw LocateError(tooTall(temp_r.rows, img_r.rows));
    cv::Mat score;
    if (uniformRows(img_r) && uniformRows(temp_r)) {
        // Every row of both pictures holds one value (the atlas and a profile do): each window's
        // sums are the column's sums times the width, which cancels in the normalised
        // correlation, so matching one column gives the same scores at the same rows, 400 times
        // faster. The picture's first column stands for all of them.
        cv::Mat s1;
        cv::matchTemplate(img_r.col(0), temp_r.col(0), s1, cv::TM_CCOEFF_NORMED);
        score = cv::Mat(s1.rows, img_r.cols - temp_r.cols + 1, CV_32F);
        for (int c = 0; c < score.cols; ++c) s1.copyTo(score.col(c));
    } else {
        cv::matchTemplate(img_r, temp_r, score, cv::TM_CCOEFF_NORMED);
    }
    MatchPeak peak;
    cv::minMaxLoc(score, nullptr, &peak.score, nullptr, &peak.at);
    return peak;
}

AtlasMatch locate_in_atlas(const cv::Mat& atlasGrey, const cv::Mat& pictureGrey, double pixelSize, bool flip) {
    if (!(pixelSize > 0) || !std::isfinite(pixelSize)) throw LocateError(tr(kMsgPixelSize) + " " + toText(pixelSize));
    if (pictureGrey.empty()) throw LocateError(tr(kMsgNoPicture));
    if (atlasGrey.empty() || atlasGrey.cols < kProfileCols)
        throw LocateError(tr(kMsgNarrowAtlas) + " " + toText(atlasGrey.cols));
    const double ratio = pixelSize / kAtlasPixelSize;
    // Refuse a profile taller than the atlas before resizing to it.
    const double rows = ratio == 1 ? pictureGrey.rows : std::trunc(pictureGrey.rows * ratio);
    if (rows > atlasGrey.rows) throw LocateError(tooTall(rows, atlasGrey.rows));
    cv::Mat picture;  // a new buffer when flipped: the caller's picture stays as it is
    if (flip) cv::flip(pictureGrey, picture, 0);
    else picture = pictureGrey;
    const cv::Mat profile = synth_spectrum(picture, ratio);
    // A profile of one value (a flat or saturated picture, a picture of one row) correlates with
    // nothing: no spectrum to locate.
    double lo = 0, hi = 0;
    cv::minMaxLoc(profile.col(0), &lo, &hi);
    if (lo == hi) throw LocateError(tr(kMsgFlat));
    if (profile.rows < kMinProfileRows)
        throw LocateError(QString::fromStdString(tr(kMsgShort)).arg(profile.rows).arg(kMinProfileRows).toStdString());
    const MatchPeak peak = best_match(atlasGrey, profile);
    if (!(peak.score >= kMinScore))
        throw LocateError(QString::fromStdString(tr(kMsgNoMatch)).arg(peak.score, 0, 'f', 3).arg(kMinScore, 0, 'f', 2).toStdString());
    AtlasMatch m;
    m.startY = peak.at.y;
    m.height = profile.rows;
    m.startNm = wavelength_of_row(peak.at.y);
    m.score = peak.score;
    m.pictureRows = pictureGrey.rows;
    m.flipped = flip;
    return m;
}

cv::Mat read_atlas(const std::string& path) {
    cv::Mat atlas = to_grey8(read_image(path));
    if (atlas.cols < kProfileCols) throw LocateError(tr(kMsgNarrowAtlas) + " " + path);
    return atlas;
}

cv::Mat read_spectrum_picture(const std::string& path) { return to_grey8(read_image(path)); }

AtlasMatch locate_spectrum(const std::string& atlasPath, const std::string& picturePath, std::string_view pixelSizeText,
                           bool flip) {
    const std::optional<double> size = parse_pixel_size(pixelSizeText);
    if (!size) throw LocateError(tr(kMsgPixelSize) + " \"" + std::string(pixelSizeText.substr(0, 64)) + "\"");
    if (picturePath.empty()) throw LocateError(tr(kMsgNoPicture));
    const cv::Mat atlas = read_atlas(atlasPath);
    return locate_in_atlas(atlas, read_spectrum_picture(picturePath), *size, flip);
}

std::string match_line(const AtlasMatch& m) {
    return QString::fromStdString(tr(kMsgMatch))
        .arg(m.startY)
        .arg(m.startY + m.height)
        .arg(m.height)
        .arg(m.startNm, 0, 'f', 2)
        .arg(wavelength_of_row(m.startY + m.height), 0, 'f', 2)
        .arg(m.score, 0, 'f', 3)
        .toStdString();
}

}  // namespace pel::specmap
