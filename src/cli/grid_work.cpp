// pelorin-cli's drawing and fetching of the grid and gong commands (see cli/grid_work.h).

#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>

#include <clocale>
#include <cstdio>
#include <functional>

#include "cli/grid_work.h"
#include "core/image_io.h"
#include "core/print.h"
#include "grid/gong_fetch.h"
#include "grid/gong.h"
#include "grid/gong_image.h"
#include "grid/grid_geometry.h"
#include "grid/grid_messages.h"
#include "grid/grid_render.h"
#include "grid/img_rotate.h"
#include "grid/solar_angles.h"

namespace {

using namespace pel::grid;

// The grid tab's save, without the window: the image as opened (levels fitted), turned by P when
// asked, the grid of the date, 800 pixels high.
int drawGrid(const pel::cli::GridRequest& r) {
    const pel::FitsImage fits = pel::read_fits_image(r.in);
    cv::Mat image = pel::to_u16_scaled(fits.image, r.in);
    const std::optional<std::string> date = r.date ? r.date : fits.header.text("DATE-OBS");
    try {
        if (!date) throw GridError(pel::tr(kMsgNoDate));
        std::string p;
        if (r.p) {
            p = *r.p;
        } else {
            try {
                p = angle_P_B0(*date).P;
            } catch (const DateError&) {
                throw GridError(pel::tr(kMsgDate) + " \"" + printable(*date, 64) + "\"");
            }
        }
        GridOptions options;
        options.graduations = r.labels;
        options.pDone = r.pDone;
        options.textHeight = default_text_height(*date);
        // The grid is checked whole before the picture is turned or anything written.
        const GridOverlay overlay = grid_for_header(fits.header, image.size(), *date, p, options);
        if (r.rotate) image = turn_by_p(image, fits.header, p);
        const cv::Mat picture = render_grid_raster(display_8bit(image), overlay, grid_colours(r.colour));
        pel::print(r.out);
        pel::write_image(r.out, picture);
    } catch (const GridError& e) {
        pel::print(e.what());
        return 1;
    }
    return 0;
}

// The result of a request started by `start` (given the callback to call once), the event loop
// run until it comes.
template <class Result, class Start>
Result waitFor(Start start) {
    QEventLoop loop;
    Result result;
    bool done = false;
    start(std::function<void(const Result&)>([&](const Result& got) {
        result = got;
        done = true;
        loop.quit();
    }));
    if (!done) loop.exec();
    return result;
}

// Qt's note that a desktop session's runtime folder is missing says nothing about the grid:
// a batch run without a session (a cron job, ssh) would print it at every call.
void quietRuntimeNote(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

namespace pel::cli {

int draw_grid(const GridRequest& request) {
    // Texts are laid out with the platform's fonts; nothing is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietRuntimeNote);
    static int argc = 1;
    static char name[] = "pelorin-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return drawGrid(request);
}

int print_gong_image(const std::string& listingUrl, const std::string& date, int timeoutMs, const std::string& out) {
    QNetworkAccessManager manager;
    const GongOutcome result = waitFor<GongOutcome>([&](auto done) { gong_lookup(manager, listingUrl, date, done, timeoutMs); });
    pel::print(result.ok() ? gong_found_line(result) : result.error);
    if (!result.ok() || out.empty()) return result.ok() ? 0 : 1;
    // The image, checked as a JPEG within the pixel limit before it takes the name asked.
    pel::printFlush();
    const GongBytes bytes =
        waitFor<GongBytes>([&](auto done) { gong_fetch_image(manager, result.imageUrl, done, timeoutMs); });
    try {
        if (!bytes.ok()) throw GongError(bytes.error);
        const cv::Mat picture = gong_store(bytes.data, out);
        pel::print(out, std::to_string(picture.cols) + " x " + std::to_string(picture.rows));
    } catch (const GongError& e) {
        pel::print(e.what());
        return 1;
    }
    return 0;
}

}  // namespace pel::cli
