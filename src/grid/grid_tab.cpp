/*
 * Drives the grid tab: it opens a FITS disk, fills the date and P fields from DATE-OBS, flips and
 * turns the picture, draws the heliographic grid as scene items, saves the view with its grid, and
 * fetches a GONG picture to blink against it. img_grid_ holds the current flipped but unturned
 * picture, img_grid_orig_ holds the one undo returns to, and mirror_ and turned_ record what was
 * done to it, so the grid, the turn and the GONG alignment can follow. Most buttons first call
 * leaveGong, so they read and change the open picture rather than the GONG one. The GONG look-up
 * is asynchronous: a listing reply, then an image reply, each callback guarded by a QPointer to
 * the tab.
 */
#include "grid/grid_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QGraphicsItem>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QStatusBar>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/dialogs.h"
#include "app/pointer_readout.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "grid/gong.h"
#include "grid/gong_fetch.h"
#include "grid/gong_image.h"
#include "grid/grid_messages.h"
#include "grid/grid_render.h"
#include "grid/img_rotate.h"
#include "grid/solar_angles.h"
#include "widgets/image_view.h"

namespace pel::grid {

namespace {

// The open dialog's title and filter are the same in both languages.
const char* const kOpenTitle = "Sélectionner image fits";
const char* const kOpenFilter = "Fichiers fits (*.fits)";
// These are marked for the "main_wnd_UI" translation context and translated only where they are
// shown, through translated or pel::tr.
const char* const kSaveTitle = QT_TRANSLATE_NOOP("main_wnd_UI", "Sauver fichier png");
const char* const kSaveFilters = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers png (*.png);;Tous les fichiers (*)");
const char* const kMsgNotWritten = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non écrit : ");
const char* const kMsgNotRead = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non lu :");
const char* const kMsgBrowser = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : le navigateur n'a pas pu ouvrir");
const char* const kMsgGongShown = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : image montrée à l'échelle du disque ouvert :");
const char* const kMsgGongRaw = QT_TRANSLATE_NOOP("main_wnd_UI", "GONG : image montrée sans mise à l'échelle :");

using app::translated;

// Channels are taken in the order red, green, blue, alpha.
QColor qcolour(const Rgba& c) { return QColor(c[0], c[1], c[2], c[3]); }

QPolygonF polygon(const Polyline& line) {
    QPolygonF p;
    p.reserve(static_cast<qsizetype>(line.size()));
    for (const auto& pt : line) p << QPointF(pt.x, pt.y);
    return p;
}

}  // namespace

// Widgets are found by object name; openUrl_ opens in the desktop browser until setUrlOpener
// replaces it.
GridTab::GridTab(app::TabContext& ctx)
    : TabController(ctx),
      view_(ctx.view("grid_view")),
      filename_lbl_(ctx.widget<QLabel>("grid_filename_lbl")),
      date_text_(ctx.widget<QLineEdit>("grid_date_text")),
      angP_text_(ctx.widget<QLineEdit>("grid_angP_text")),
      label_checkbox_(ctx.widget<QCheckBox>("grid_label_checkbox")),
      Pdone_checkbox_(ctx.widget<QCheckBox>("grid_Pdone_checkbox")),
      color_combo_(ctx.widget<QComboBox>("grid_color_combo")),
      gong_btn_(ctx.widget<QPushButton>("grid_gong_btn")),
      gong_blink_btn_(ctx.widget<QPushButton>("grid_gong_blink_btn")),
      gong_browser_checkbox_(ctx.widget<QCheckBox>("grid_gong_browser_checkbox")),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setUpView("grid_view", true, true);
    setObjectName(QStringLiteral("grid_tab"));
    view_->hideButtons(false);
    view_->setBackground(QColor(20, 20, 20));

    struct Button {
        const char* name;
        const char* handler;
        void (GridTab::*slot)();
    };
    // Each entry gives a button's object name, the name the guard runs its click under, and the
    // member it calls.
    static const Button buttons[] = {
        {"grid_open_btn", "grid_open", &GridTab::grid_open},
        {"grid_on_btn", "grid_plot", &GridTab::grid_plot},
        {"grid_dg_btn", "grid_dg", &GridTab::grid_dg},
        {"grid_hb_btn", "grid_hb", &GridTab::grid_hb},
        {"grid_applyP_btn", "grid_rotate", &GridTab::grid_rotate},
        {"grid_annuler_btn", "grid_annuler", &GridTab::grid_annuler},
        {"grid_gong_btn", "grid_gong", &GridTab::grid_gong},
        {"grid_gong_blink_btn", "grid_gong_blink", &GridTab::grid_gong_blink},
        {"grid_saveas_btn", "grid_saveas", &GridTab::grid_saveas},
    };
    for (const Button& b : buttons) {
        // The member pointer is copied so the lambda captures it by value.
        auto slot = b.slot;
        ctx.guard().connect(ctx.widget<QPushButton>(b.name), &QPushButton::clicked, QString::fromLatin1(b.handler),
                            [this, slot] { (this->*slot)(); });
    }
    // The pointer readout runs through the guard like the buttons.
    connect(view_, &ImageView::sceneMouseMoved, this, [this](QPointF pos) {
        ctx_.guard().run(QStringLiteral("on_mouse_move"), [this, pos] { showPointer(pos); });
    });
    // A date typed by hand brings its own P (a date still being typed leaves P as it is).
    ctx.guard().connect(date_text_, &QLineEdit::textEdited, QStringLiteral("grid_date_edited"), [this] {
        // textEdited fires only for the user's typing, not for setText, so filling the fields in
        // grid_open does not come back here.
        try {
            angP_text_->setText(QString::fromStdString(angle_P_B0(date_text_->text().trimmed().toStdString()).P));
        } catch (const DateError&) {
        }
    });
}

void GridTab::showPointer(QPointF scenePos) {
    const app::Readout r = app::pointerReadout(app::ReadoutKind::Intensity, *view_, scenePos);
    QStatusBar* bar = ctx_.statusBar();
    // Keep leaves the current message; with no status bar there is nothing to write.
    if (r.action == app::Readout::Action::Keep || !bar) return;
    if (r.action == app::Readout::Action::Clear) {
        bar->clearMessage();
        return;
    }
    QString text = r.text;
    if (overlay_) {
        // heliographic_at works in image coordinates against the drawn grid's frame, so the scene
        // position is mapped first; off the disk nothing is appended.
        const QPointF at = view_->mapSceneToImage(scenePos);
        if (const auto h = heliographic_at(overlay_->frame, {at.x(), at.y()}))
            text += QStringLiteral(" , ") + QString::fromStdString(heliographic_text(*h));
    }
    bar->showMessage(text);
}

// Each scene item is removed, and forgetting overlay_ stops the readout and the saved picture from
// using the old grid.
void GridTab::removeOverlay() {
    for (QGraphicsItem* item : plotitem_) view_->removeItem(item);
    plotitem_.clear();
    overlay_.reset();
}

void GridTab::grid_open() {
    // The GONG picture is left first so the view holds the open picture when it is replaced.
    leaveGong();
    file_grid_.clear();
    removeOverlay();
    const QString path = ctx_.dialogs().openFile(ctx_.window(), QString::fromUtf8(kOpenTitle),
                                                 QString::fromStdString(ctx_.state().working_dir),
                                                 QString::fromLatin1(kOpenFilter));
    if (path.isEmpty()) return;
    file_grid_ = path.toStdString();
    // The file's folder becomes where the next dialog starts.
    ctx_.state().working_dir = get_dirpath(file_grid_);
    filename_lbl_->setText(path);

    FitsImage fits;
    try {
        fits = read_fits_image(file_grid_);
    } catch (const std::exception& e) {
        // Nothing is open any more: the buttons that need an image do nothing.
        print(pel::tr(kMsgNotRead), e.what());
        // With header and images emptied, plot, flips and undo find an empty image and do nothing.
        hdr_ = FitsHeader();
        img_grid_ = cv::Mat();
        img_grid_orig_ = cv::Mat();
        view_->clear();
        return;
    }
    const cv::Mat image = to_u16_scaled(fits.image, file_grid_);
    view_->setImage(image, true, true);

    // The date and P fields are this file's: without a date that reads, both are emptied for
    // the user to type one (never the previous file's).
    const auto date = fits.header.text("DATE-OBS");
    std::string p;
    if (date) {
        try {
            p = angle_P_B0(*date).P;
        } catch (const DateError&) {
            print(pel::tr(kMsgDate), "\"" + printable(*date, 64) + "\"");
        }
    } else {
        print(pel::tr(kMsgNoDate));
    }
    // The date is shown only when P could be computed from it, so an unreadable date leaves both
    // fields empty.
    date_text_->setText(p.empty() ? QString() : QString::fromStdString(*date));
    angP_text_->setText(QString::fromStdString(p));
    // A new file starts unflipped and unturned, and the GONG picture matched to the previous
    // file's date is dropped.
    mirror_ = {};
    turned_ = false;
    forgetGong();
    hdr_ = std::move(fits.header);
    img_grid_ = image;
    // The clone gives undo its own buffer, independent of img_grid_.
    img_grid_orig_ = image.clone();
}

void GridTab::grid_plot() {
    if (img_grid_.empty()) {
        print(pel::tr(app::kNothingOpen));
        return;
    }
    // countNonZero needs one channel, hence reshape(1); an all-black picture gets no grid.
    if (cv::countNonZero(img_grid_.reshape(1)) == 0) return;
    const std::string date = date_text_->text().toStdString();
    GridOptions options;
    options.graduations = label_checkbox_->isChecked();
    options.pDone = Pdone_checkbox_->isChecked();
    options.textHeight = default_text_height(date);
    const GridColours colours = grid_colours(color_combo_->currentIndex());
    // The flips are passed so the grid matches the picture as it stands.
    options.mirror = mirror_;
    // The old grid goes before the new one is built, so when grid_for_header throws no grid is
    // left on the view.
    removeOverlay();
    try {
        drawOverlay(grid_for_header(hdr_, img_grid_.size(), date, angP_text_->text().toStdString(), options), colours);
    } catch (const GridError& e) {
        print(e.what());
    }
}

// A cosmetic pen keeps its one-pixel width whatever the zoom. Every item goes into plotitem_ for
// removeOverlay, and the overlay and colours are kept for the readout and the saved picture.
void GridTab::drawOverlay(const GridOverlay& overlay, const GridColours& colours) {
    QPen pen(qcolour(colours.line));
    pen.setCosmetic(true);
    pen.setWidthF(1.0);
    const QColor textColour = qcolour(colours.text);
    QFont font(QString::fromLatin1(kGridFontFamily));
    font.setPointSizeF(kGridFontPoints);

    auto line = [&](const Polyline& l) { plotitem_.push_back(view_->addPolyline(polygon(l), pen)); };
    auto text = [&](const GridText& t) {
        plotitem_.push_back(view_->addText(QString::fromStdString(t.text), QPointF(t.pos.x, t.pos.y), textColour, font,
                                           QPointF(t.anchor.x, t.anchor.y)));
    };
    for (const auto& t : overlay.labels) text(t);
    line(overlay.limb);
    for (const auto& m : overlay.meridians) line(m);
    for (const auto& p : overlay.parallels) line(p);
    for (const auto& t : overlay.ticks)
        plotitem_.push_back(view_->addLine(QLineF(t[0].x, t[0].y, t[1].x, t[1].y), pen));
    for (const auto& t : overlay.graduations) text(t);
    overlay_ = overlay;
    colours_ = colours;
}

// Flip code 1 mirrors the columns; toggling mirror_.leftRight makes two flips cancel out.
void GridTab::grid_dg() {
    leaveGong();
    if (img_grid_.empty()) return;
    cv::Mat flipped;
    cv::flip(view_->image(), flipped, 1);
    view_->setImage(flipped, false, false);
    img_grid_ = flipped;
    mirror_.leftRight = !mirror_.leftRight;
}

// Flip code 0 mirrors the rows.
void GridTab::grid_hb() {
    leaveGong();
    if (img_grid_.empty()) return;
    cv::Mat flipped;
    cv::flip(view_->image(), flipped, 0);
    view_->setImage(flipped, false, false);
    img_grid_ = flipped;
    mirror_.topBottom = !mirror_.topBottom;
}

// The turn is always applied to img_grid_, which stays unturned, so clicking again with the same P
// shows the same picture instead of turning it further.
void GridTab::grid_rotate() {
    leaveGong();
    if (img_grid_.empty()) {
        print(pel::tr(app::kNothingOpen));
        return;
    }
    try {
        view_->setImage(turn_by_p(img_grid_, hdr_, angP_text_->text().toStdString(), mirror_), true, true);
        // turned_ makes the GONG blink treat the picture as upright, as "P done" does.
        turned_ = true;
    } catch (const GridError& e) {
        print(e.what());
    }
}

// Undo restores the file as opened, without flips, turn or grid.
void GridTab::grid_annuler() {
    leaveGong();
    if (img_grid_orig_.empty()) return;
    removeOverlay();
    img_grid_ = img_grid_orig_.clone();
    mirror_ = {};
    turned_ = false;
    view_->setImage(img_grid_, true, true);
}

// The saved raster is the view's image at its display levels, converted to 8 bits, with the last
// drawn grid in its colours, or no grid when none is drawn; leaving GONG first keeps the GONG
// picture out of it.
void GridTab::grid_saveas() {
    leaveGong();
    if (!view_->hasImage()) {
        print(pel::tr(app::kNothingOpen));
        return;
    }
    const QString filters = app::withTiffFilter(translated(kSaveFilters));
    const QString proposed =
        app::proposedName(QString::fromStdString(file_grid_), QStringLiteral("_grid"), app::dialogExtension(filters));
    const QString name =
        ctx_.dialogs().saveFileAs(ctx_.window(), translated(kSaveTitle), QString::fromStdString(ctx_.state().working_dir),
                                  proposed, filters, {QString::fromStdString(file_grid_)});
    if (name.isEmpty()) return;
    print(name.toStdString());
    const view::Levels levels = view_->levels();
    const cv::Mat picture =
        render_grid_raster(display_8bit(view_->image(), levels.lo, levels.hi), overlay_.value_or(GridOverlay{}), colours_);
    try {
        write_image(name.toStdString(), picture);
    } catch (const std::exception&) {
        print(pel::tr(kMsgNotWritten) + name.toStdString());
    }
}

void GridTab::grid_gong() {
    const std::string date = date_text_->text().trimmed().toStdString();
    // A second click while a fetch is pending does nothing.
    if (gongPending()) return;
    if (date.empty()) {
        print(pel::tr(kMsgGongNoDate));
        return;
    }
    std::string listing;
    try {
        listing = gong_listing_url(date, ctx_.iniValue("gong_host", kGongDefaultHost));
    } catch (const GongError& e) {
        print(e.what());
        return;
    }
    // The manager is made once and parented to the tab, which deletes it.
    if (!network_) network_ = new QNetworkAccessManager(this);
    // The page comes while the window goes on; the button waits for it.
    gong_btn_->setEnabled(false);
    const bool browser = gong_browser_checkbox_->isChecked();
    // gongReply_ is a QPointer, so gongPending stays true until the reply object is destroyed and
    // the pointer clears itself.
    gongReply_ = gong_lookup(*network_, listing, date, [this, browser, self = QPointer<GridTab>(this)](const GongOutcome& outcome) {
        // Every path below that ends the look-up enables the button again.
        if (!self) return;  // the window is closing
        if (!outcome.ok()) {
            gong_btn_->setEnabled(true);
            print(outcome.error);
            return;
        }
        print(gong_found_line(outcome));
        if (browser) {
            gong_btn_->setEnabled(true);
            // StrictMode parsing; when the address cannot be opened, it is printed.
            if (!openUrl_(QUrl(QString::fromStdString(outcome.imageUrl), QUrl::StrictMode)))
                print(pel::tr(kMsgBrowser), outcome.imageUrl);
            return;
        }
        std::string path;
        try {
            path = gong_cache_dir() + "/" + outcome.imageName;
        } catch (const GongError& e) {
            gong_btn_->setEnabled(true);
            print(e.what());
            return;
        }
        // An image fetched before is taken from the cache.
        if (const cv::Mat cached = gong_cached(path); !cached.empty()) {
            gong_btn_->setEnabled(true);
            useGong(cached, path);
            return;
        }
        // The image fetch captures the same guard, so a tab closed during the download is not
        // touched.
        gongImageReply_ = outcome.fetchImage([this, path, self](const GongBytes& bytes) {
            if (!self) return;
            gong_btn_->setEnabled(true);
            try {
                if (!bytes.ok()) throw GongError(bytes.error);
                // A failed download becomes a GongError and is printed; the previous GONG picture,
                // if any, is kept.
                useGong(gong_store(bytes.data, path), path);
            } catch (const GongError& e) {
                print(e.what());
            }
        }, kGongTimeoutMs);
    }, kGongTimeoutMs);
}

void GridTab::useGong(const cv::Mat& picture, const std::string& path) {
    // Leaving first restores the picture saved by an earlier blink before the new GONG picture
    // takes over.
    leaveGong();
    gongPicture_ = picture;
    gongDisk_.reset();
    try {
        // When no disk is found, gongDisk_ stays empty and the picture is later shown unscaled.
        gongDisk_ = gong_disk(picture);
    } catch (const GongError& e) {
        print(e.what());
    }
    gong_blink_btn_->setEnabled(true);
    gong_blink_btn_->setChecked(true);
    grid_gong_blink();
    // The message follows the blink because grid_gong_blink sets gongScaled_.
    print(pel::tr(gongScaled_ ? kMsgGongShown : kMsgGongRaw), path);
}

bool GridTab::gongShown() const { return gong_blink_btn_->isChecked() && !gongPicture_.empty(); }

// Checked shows the GONG picture, aligned when the disk and the grid frame allow, otherwise raw;
// unchecked restores the picture saved in shownBeforeGong_.
void GridTab::grid_gong_blink() {
    if (gongPicture_.empty()) {
        gong_blink_btn_->setChecked(false);
        return;
    }
    if (!gong_blink_btn_->isChecked()) {
        if (shownBeforeGong_.empty()) view_->clear();
        else view_->setImage(shownBeforeGong_, false, true);
        shownBeforeGong_ = cv::Mat();
        return;
    }
    // The open picture is saved only when nothing is saved yet, so showing GONG twice in a row
    // never saves the GONG picture as the one to return to.
    if (shownBeforeGong_.empty()) shownBeforeGong_ = view_->hasImage() ? view_->image().clone() : cv::Mat();
    // The GONG picture where the grid would be drawn on the picture shown: scaled to its disk,
    // turned by the P field (upright when the picture is turned or "P done"), flipped as it.
    cv::Mat shown;
    gongScaled_ = false;
    if (gongDisk_ && !img_grid_.empty()) {
        GridOptions options;
        // A turned picture already has its pole vertical, so the frame is built as for "P done".
        options.pDone = turned_ || Pdone_checkbox_->isChecked();
        options.mirror = mirror_;
        try {
            const GridFrame frame = grid_for_header(hdr_, img_grid_.size(), date_text_->text().toStdString(),
                                                    angP_text_->text().toStdString(), options)
                                        .frame;
            shown = gong_aligned(gongPicture_, *gongDisk_, frame);
            gongScaled_ = true;
        } catch (const GridError& e) {
            print(e.what());
        }
    }
    if (shown.empty()) {
        // cvtColor allocates a new matrix because the channel count changes, so gongPicture_
        // itself stays in colour; for an 8-bit picture the factor 257 maps 255 to 65535.
        cv::Mat grey = gongPicture_;
        if (grey.channels() == 3) cv::cvtColor(grey, grey, cv::COLOR_BGR2GRAY);
        grey.convertTo(shown, CV_16U, 257.0);
    }
    // The second argument is true only when nothing was saved or the sizes differ.
    view_->setImage(shown, shownBeforeGong_.empty() || shown.size() != shownBeforeGong_.size(), true);
}

void GridTab::leaveGong() {
    // Nothing to do unless the GONG picture is shown.
    if (!gong_blink_btn_->isChecked()) return;
    gong_blink_btn_->setChecked(false);
    grid_gong_blink();
}

void GridTab::forgetGong() {
    leaveGong();
    gongPicture_ = cv::Mat();
    gongDisk_.reset();
    // The blink button stays disabled until useGong supplies a new picture.
    gong_blink_btn_->setEnabled(false);
}

}  // namespace pel::grid
