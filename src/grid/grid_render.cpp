/*
 * Turns an image into an 8-bit display picture and paints the grid overlay on it as a colour
 * raster. display_8bit maps levels to 0..255, and render_grid_raster scales that picture to a
 * requested height with QPainter. It then strokes the overlay's lines and texts with the same
 * scale factor, so the grid stays registered with the picture. Only point positions are scaled;
 * the font, pen width and text boxes keep their screen size.
 */
#include "grid/grid_render.h"

#include "core/pixel_limit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

namespace pel::grid {

namespace {

QColor qcolour(const Rgba& c) { return QColor(c[0], c[1], c[2], c[3]); }

QFont overlayFont() {
    QFont f(kGridFontFamily);
    f.setPointSizeF(kGridFontPoints);
    return f;
}

// Coordinates are multiplied by the picture's scale `s`. A one-point line (a far-side meridian
// that shrank to a point) is drawn as a single dot rather than an empty path.
void drawPolyline(QPainter& p, const Polyline& line, double s) {
    if (line.empty()) return;
    if (line.size() == 1) {
        p.drawPoint(QPointF(line[0].x * s, line[0].y * s));
        return;
    }
    QPainterPath path(QPointF(line[0].x * s, line[0].y * s));
    for (std::size_t i = 1; i < line.size(); ++i) path.lineTo(line[i].x * s, line[i].y * s);
    p.drawPath(path);
}

}  // namespace

cv::Mat display_8bit(const cv::Mat& image, double lo, double hi) {
    if (image.empty()) throw std::invalid_argument("display_8bit: empty image");
    cv::Mat src = image;
    if (src.channels() == 4) {
        cv::Mat bgr;
        cv::cvtColor(src, bgr, cv::COLOR_BGRA2BGR);
        src = bgr;
    }
    if (src.channels() != 1 && src.channels() != 3)
        throw std::invalid_argument("display_8bit: one or three planes expected");
    cv::Mat out;
    // With no range left, every value above lo becomes 255 and the rest 0.
    if (hi <= lo) {
        cv::compare(src, cv::Scalar::all(lo), out, cv::CMP_GT);  // NaN compares false: black
        if (out.channels() != src.channels()) cv::cvtColor(out, out, cv::COLOR_GRAY2BGR);
        return out;
    }
    const double scale = 255.0 / (hi - lo);
    // convertTo rounds and saturates, so values outside lo..hi clip. For example, lo = 100 and hi
    // = 355 give scale 1: 100 maps to 0, 355 to 255 and 400 to 255.
    src.convertTo(out, CV_8U, scale, -lo * scale);
    return out;
}

cv::Mat display_8bit(const cv::Mat& image) {
    if (image.empty()) throw std::invalid_argument("display_8bit: empty image");
    double lo = 0, hi = 0;
    // reshape(1) lets minMaxLoc see colour planes as one plane, so lo and hi span all channels.
    cv::minMaxLoc(image.reshape(1), &lo, &hi);
    return display_8bit(image, lo, hi);
}

double default_text_height(const std::string& text) {
    return QFontMetricsF(QFont()).boundingRect(QString::fromStdString(text)).height();
}

cv::Mat render_grid_raster(const cv::Mat& display, const GridOverlay& overlay, const GridColours& colours,
                           int height) {
    if (display.empty() || display.depth() != CV_8U || (display.channels() != 1 && display.channels() != 3))
        throw std::invalid_argument("render_grid_raster: an 8-bit grey or BGR picture is expected");
    if (height < 1) throw std::invalid_argument("render_grid_raster: height must be positive");
    // For example, 400 rows drawn at height 800 give s = 2, and 600 columns then become 1200.
    const double s = static_cast<double>(height) / display.rows;
    // A very wide picture drawn at this height: its size is checked before it is allocated.
    check_output_pixel_limit("the grid picture", std::round(display.cols * s), height);
    // Keeps the width at least one pixel for a picture so narrow that it would round to zero.
    const int width = std::max(1, static_cast<int>(std::lround(display.cols * s)));

    cv::Mat rgb;
    cv::cvtColor(display, rgb, display.channels() == 1 ? cv::COLOR_GRAY2RGB : cv::COLOR_BGR2RGB);
    // The QImage wraps rgb's buffer without copying, so rgb must outlive `picture` and every draw
    // from it.
    const QImage picture(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888);

    QImage out(width, height, QImage::Format_RGB32);
    out.fill(Qt::black);
    {
        // The painter is scoped so it ends before `out` is converted below.
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRectF(0, 0, width, height), picture);
        p.setRenderHint(QPainter::Antialiasing, true);

        QPen pen(qcolour(colours.line));
        // A cosmetic pen stays one device pixel wide whatever the transform.
        pen.setCosmetic(true);
        pen.setWidthF(1.0);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        drawPolyline(p, overlay.limb, s);
        for (const auto& m : overlay.meridians) drawPolyline(p, m, s);
        for (const auto& l : overlay.parallels) drawPolyline(p, l, s);
        for (const auto& t : overlay.ticks) p.drawLine(QPointF(t[0].x * s, t[0].y * s), QPointF(t[1].x * s, t[1].y * s));

        p.setPen(qcolour(colours.text));
        p.setFont(overlayFont());
        const QFontMetricsF fm(p.font());
        auto drawText = [&](const GridText& t) {
            const QString text = QString::fromStdString(t.text);
            const QRectF box = fm.boundingRect(text);
            // The anchor shifts by the unscaled text box. An anchor of (0.5, 0.5) centres the text
            // on its scaled position.
            const QPointF topLeft(t.pos.x * s - t.anchor.x * box.width(), t.pos.y * s - t.anchor.y * box.height());
            p.drawText(QRectF(topLeft, box.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        };
        for (const auto& t : overlay.graduations) drawText(t);
        for (const auto& t : overlay.labels) drawText(t);
    }

    const QImage bgr = out.convertToFormat(QImage::Format_BGR888);
    cv::Mat result(bgr.height(), bgr.width(), CV_8UC3);
    // The copy goes row by row because QImage scanlines may be padded, while the new cv::Mat rows
    // hold exactly width × 3 bytes.
    for (int y = 0; y < bgr.height(); ++y) std::memcpy(result.ptr(y), bgr.constScanLine(y), static_cast<std::size_t>(bgr.width()) * 3);
    return result;
}

}  // namespace pel::grid
