/*
 * Turns a pointer position over an image view into status bar text. readoutKindForTab maps a tab
 * title to a readout kind. pointerReadout maps the scene point to image coordinates and checks
 * them against the image, or for frame readouts against the stack volume. It then formats the
 * coordinates with one intensity or three colour samples, read by sampleAt and written by
 * truncated.
 */
#include "app/pointer_readout.h"

#include <opencv2/core.hpp>

#include <cmath>

#include "widgets/image_view.h"

namespace pel::app {

namespace {

// Sample `plane` of the pixel at `index` (2 or 3 indices) as a double.
double sampleAt(const cv::Mat& m, const int* index, int plane) {
    // Steps past the earlier planes of the interleaved pixel: elemSize1 is the byte size of one
    // sample, so plane 2 of a CV_16U pixel starts 4 bytes in.
    const uchar* p = m.ptr(index) + plane * static_cast<int>(m.elemSize1());
    switch (m.depth()) {
    case CV_8U: return *p;
    case CV_8S: return *reinterpret_cast<const schar*>(p);
    case CV_16U: return *reinterpret_cast<const ushort*>(p);
    case CV_16S: return *reinterpret_cast<const short*>(p);
    case CV_32S: return *reinterpret_cast<const int*>(p);
    case CV_32F: return *reinterpret_cast<const float*>(p);
    case CV_64F: return *reinterpret_cast<const double*>(p);
    // Any depth not listed gives NaN, which truncated prints as "nan".
    default: return std::nan("");
    }
}

QString truncated(double v) {
    if (std::isnan(v)) return QStringLiteral("nan");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Truncation is toward zero: 3.9 shows as 3, and -3.9 as -3.
    return QString::number(static_cast<long long>(std::trunc(v)));
}

}  // namespace

bool readoutKindForTab(const QString& title, ReadoutKind* kind) {
    if (title == QLatin1String("Stack")) *kind = ReadoutKind::Intensity;
    else if (title == QLatin1String("Mosa") || title == QLatin1String("Magnet") ||
             title == QLatin1String("Traitements") || title == QLatin1String("Processing"))
        *kind = ReadoutKind::IntensityOrColour;
    else if (title == QLatin1String("Animation")) *kind = ReadoutKind::CoordinatesOnly;
    else if (title == QLatin1String("SER")) *kind = ReadoutKind::FrameIntensity;
    else return false;
    // When false is returned, *kind is left untouched.
    return true;
}

Readout pointerReadout(ReadoutKind kind, const ImageView& view, QPointF scenePos) {
    Readout r;
    if (!view.hasImage()) return r;
    if (!view.imageRect().contains(scenePos)) return r;
    const QPointF ip = view.mapSceneToImage(scenePos);
    const long long x = static_cast<long long>(std::trunc(ip.x()));
    const long long y = static_cast<long long>(std::trunc(ip.y()));
    if (kind == ReadoutKind::CoordinatesOnly) {
        r.action = Readout::Action::Show;
        r.text = QStringLiteral("X : %1 ; Y : %2").arg(x).arg(y);
        return r;
    }
    // The view holds the image as stored: row y, column x (a stack: frame, row, column).
    const cv::Mat& volume = view.frameVolume();
    const bool fromVolume = kind == ReadoutKind::FrameIntensity && !volume.empty();
    const cv::Mat& a = fromVolume ? volume : view.image();
    const long long nx = fromVolume ? a.size[2] : a.cols;
    const long long ny = fromVolume ? a.size[1] : a.rows;
    // The scene rectangle check is on the view; this one is on the array actually read, which for
    // a frame volume uses its own row and column sizes.
    if (x < 0 || x >= nx || y < 0 || y >= ny) {
        r.action = Readout::Action::Clear;
        return r;
    }
    // The full index of the volume is frame, row, column; a 2-D image uses the last two entries by
    // starting one element in.
    int index3[3] = {view.currentIndex(), static_cast<int>(y), static_cast<int>(x)};
    const int* index = fromVolume ? index3 : index3 + 1;
    r.action = Readout::Action::Show;
    // Shown coordinates count from 1: pixel (0,0) reads "x : 1 , y : 1".
    r.text = QStringLiteral("x : %1 , y : %2").arg(x + 1).arg(y + 1);
    // Images with fewer than three channels, and every other readout kind, show only plane 0 as I.
    if (kind == ReadoutKind::IntensityOrColour && a.channels() >= 3) {
        r.text += QStringLiteral(" , R : %1 , G : %2 , B : %3")
                      .arg(truncated(sampleAt(a, index, 0)), truncated(sampleAt(a, index, 1)), truncated(sampleAt(a, index, 2)));
    } else {
        r.text += QStringLiteral(" , I : ") + truncated(sampleAt(a, index, 0));
    }
    return r;
}

}  // namespace pel::app
