/*
 * Decodes image files into small Qt pictures for a tab's list. make_thumbnail reads a file by its
 * extension, thumbnail_of picks grey or colour display, and the helpers turn OpenCV samples into a
 * QImage scaled into the thumbnail square. load_thumbnails runs the files as the job's work,
 * keeping a bounded queue of concurrent decodes. It collects results in a shared vector and posts
 * each one to the job's thread, then hands the whole list to done.
 */
#include "app/thumbnails.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <deque>
#include <memory>

#include "app/job.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"

namespace pel::app {

namespace {

bool isRasterExtension(const std::string& ext) {
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "tif" || ext == "tiff";
}

// True when every pixel of a colour image has equal planes (a grey picture stored as colour).
bool allGrey(const cv::Mat& image) {
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    // Only planes 1 and 2 are compared with plane 0, so a fourth alpha plane never makes an image
    // colour.
    for (int p = 1; p < std::min(3, image.channels()); ++p)
        if (cv::countNonZero(planes[0] != planes[p]) > 0) return false;
    return true;
}

QImage scaled(const QImage& picture) {
    // A copy of its own: scaling to the same size would keep pointing at the decoded pixels.
    return picture.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation).copy();
}

// The first plane in grey: 8-bit samples as they are, any other type saturated to 16 bits.
QImage greyPicture(const cv::Mat& image) {
    cv::Mat plane = image;
    if (plane.channels() > 1) cv::extractChannel(image, plane, 0);
    if (plane.depth() == CV_8U) {
        const cv::Mat u8 = plane.isContinuous() ? plane : plane.clone();
        // This QImage wraps the Mat's buffer without copying; scaled makes its own copy before u8
        // goes out of scope.
        return scaled(QImage(u8.data, u8.cols, u8.rows, static_cast<qsizetype>(u8.step), QImage::Format_Grayscale8));
    }
    const cv::Mat u16 = to_u16(plane);
    return scaled(QImage(u16.data, u16.cols, u16.rows, static_cast<qsizetype>(u16.step), QImage::Format_Grayscale16));
}

// Blue, green, red as read, shown 8 bits a sample.
QImage colourPicture(const cv::Mat& image) {
    cv::Mat rgb;
    // Four-plane images drop their alpha, and the result is in Qt's R, G, B order.
    cv::cvtColor(image, rgb, image.channels() == 4 ? cv::COLOR_BGRA2RGB : cv::COLOR_BGR2RGB);
    // 16-bit samples are divided by 257, so 65535 maps to 255; other depths keep their values,
    // saturated to 0..255.
    if (rgb.depth() != CV_8U) rgb.convertTo(rgb, CV_8U, rgb.depth() == CV_16U ? 1.0 / 257.0 : 1.0);
    return scaled(QImage(rgb.data, rgb.cols, rgb.rows, static_cast<qsizetype>(rgb.step), QImage::Format_RGB888));
}

}  // namespace

Thumbnail thumbnail_of(const cv::Mat& image) {
    if (image.channels() >= 3 && !allGrey(image)) return {Thumbnail::Colour, colourPicture(image), {}};
    return {Thumbnail::Grey, greyPicture(image), {}};
}

Thumbnail make_thumbnail(const std::string& path) {
    const std::string ext = get_extension(path);
    try {
        cv::Mat image;
        // Other extensions give an empty NoPicture thumbnail without opening the file.
        if (ext == "fits") image = read_fits_image(path).image;
        else if (isRasterExtension(ext)) image = read_image(path);
        else return {};
        return thumbnail_of(image);
    } catch (const std::exception& e) {
        return {Thumbnail::Unreadable, {}, e.what()};
    }
}

bool load_thumbnails(TabJob& job, std::vector<std::string> paths, ThumbnailArrived arrived, ThumbnailsDone done) {
    // Shared by both lambdas: the work fills all and sets stopped, and the finishing callback
    // reads them.
    auto all = std::make_shared<std::vector<Thumbnail>>(paths.size());
    auto stopped = std::make_shared<bool>(false);
    TabJob* receiver = &job;
    return job.start(
        QStringLiteral("load_thumbnails"),
        [paths = std::move(paths), all, stopped, arrived, receiver](JobContext& context) {
            // A few files decoded ahead of the one being handed over, on both cores.
            const std::size_t ahead = static_cast<std::size_t>(std::max(2, QThread::idealThreadCount()));
            const Progress progress = context.progress();
            std::deque<QFuture<Thumbnail>> pending;
            std::size_t next = 0;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                while (next < paths.size() && pending.size() < ahead)
                    pending.push_back(QtConcurrent::run(make_thumbnail, paths[next++]));
                (*all)[i] = pending.front().result();
                pending.pop_front();
                report(progress, static_cast<int>(i + 1), static_cast<int>(paths.size()));
                if (arrived)
                    QMetaObject::invokeMethod(
                        receiver, [arrived, i, t = (*all)[i]] { arrived(i, t); }, Qt::QueuedConnection);
                if (context.stop().stop_requested()) {
                    // Decodes already started are awaited, so none outlives the work; their
                    // results are dropped, and their entries stay NoPicture.
                    for (QFuture<Thumbnail>& f : pending) f.waitForFinished();
                    *stopped = true;
                    return;
                }
            }
        },
        [all, stopped, done] {
            // The stop line is printed before done gets the list.
            if (*stopped) print(tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Lecture des vignettes arrêtée")));
            if (done) done(*all);
        });
}

}  // namespace pel::app
