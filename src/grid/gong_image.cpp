#include "grid/gong_image.h"

#include <QDir>
#include <QStandardPaths>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/errors.h"
#include "core/jpeg_file.h"
#include "core/print.h"
#include "core/temp_output.h"
#include "grid/gong.h"

namespace pel::grid {

namespace {

const char* const kMsgCache = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de dossier cache :");
const char* const kMsgNotImage = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : image non lisible :");
const char* const kMsgNoSunDisk = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : pas de disque solaire dans l'image");

}  // namespace

std::string gong_cache_dir() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString dir = base + QStringLiteral("/gong");
    if (base.isEmpty() || !QDir().mkpath(dir)) throw GongError(pel::tr(kMsgCache) + " " + dir.toStdString());
    return dir.toStdString();
}

cv::Mat gong_store(const std::string& bytes, const std::string& target) {
    std::string temp;
    try {
        TempOutput out(target);
        temp = out.temp();
        {
            std::ofstream file(out.temp(), std::ios::binary | std::ios::trunc);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file.flush()) throw IoError("cannot write " + target);
        }
        cv::Mat picture = read_jpeg(out.temp());
        out.commit();
        return picture;
    } catch (const std::exception& e) {
        // The reader names the file it read: the user knows it by the name asked.
        std::string why = e.what();
        if (!temp.empty())
            for (auto at = why.find(temp); at != std::string::npos; at = why.find(temp, at + target.size()))
                why.replace(at, temp.size(), target);
        throw GongError(pel::tr(kMsgNotImage) + " " + printable(why, 300));
    }
}

cv::Mat gong_cached(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    try {
        return read_jpeg(path);
    } catch (const std::exception&) {
        return {};
    }
}

DiskGeometry gong_disk(const cv::Mat& picture) {
    if (picture.empty()) throw GongError(pel::tr(kMsgNoSunDisk));
    cv::Mat grey;
    if (picture.channels() == 3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else picture.convertTo(grey, CV_8U);
    cv::Mat mask;
    cv::threshold(grey, mask, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Mat labels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (best == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(best, cv::CC_STAT_AREA)) best = i;
    if (best == 0) throw GongError(pel::tr(kMsgNoSunDisk));
    const double r = std::sqrt(stats.at<int>(best, cv::CC_STAT_AREA) / std::numbers::pi);
    const int left = stats.at<int>(best, cv::CC_STAT_LEFT), top = stats.at<int>(best, cv::CC_STAT_TOP);
    const bool everySide = left == 0 && top == 0 && left + stats.at<int>(best, cv::CC_STAT_WIDTH) == grey.cols &&
                           top + stats.at<int>(best, cv::CC_STAT_HEIGHT) == grey.rows;
    if (r < 16 || everySide) throw GongError(pel::tr(kMsgNoSunDisk));
    return {centroids.at<double>(best, 0) + 0.5, centroids.at<double>(best, 1) + 0.5, r};
}

cv::Mat gong_aligned(const cv::Mat& picture, const DiskGeometry& g, const GridFrame& f) {
    cv::Mat grey;
    if (picture.channels() == 3) cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    else grey = picture;
    cv::Mat grey16;
    grey.convertTo(grey16, CV_16U, grey.depth() == CV_8U ? 257.0 : 1.0);
    // From a pixel of the output (index o, centre o + 0.5) to the GONG picture: undo the flips
    // (x -> W - x), take the offset from the open disk's centre, turn it back by P (the picture
    // shows the pole turned counter-clockwise by P) and scale to the GONG disk.
    const double s = g.r / f.disk.r;
    const double c = std::cos(f.p), sn = std::sin(f.p);
    const double mx = f.mirror.leftRight ? -1 : 1, my = f.mirror.topBottom ? -1 : 1;
    const double ox = f.mirror.leftRight ? f.imageSize.width : 0, oy = f.mirror.topBottom ? f.imageSize.height : 0;
    // Offset d from the open centre, as a function of the output index: d = M (o + 0.5) + t.
    const double dx0 = ox + mx * 0.5 - f.disk.xc, dy0 = oy + my * 0.5 - f.disk.yc;
    // GONG index = gc - 0.5 + s R(-P) d, with R(-P) d = (c dx - sn dy, sn dx + c dy) on the
    // picture (y downwards).
    cv::Matx23d map(s * c * mx, -s * sn * my, 0, s * sn * mx, s * c * my, 0);
    map(0, 2) = g.xc - 0.5 + s * (c * dx0 - sn * dy0);
    map(1, 2) = g.yc - 0.5 + s * (sn * dx0 + c * dy0);
    cv::Mat out;
    cv::warpAffine(grey16, out, map, f.imageSize, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);
    return out;
}

}  // namespace pel::grid
