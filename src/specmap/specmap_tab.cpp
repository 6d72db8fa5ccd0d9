#include "specmap/specmap_tab.h"

#include <QCheckBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QGraphicsItem>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "specmap/atlas.h"
#include "specmap/specmap_messages.h"
#include "widgets/image_view.h"

namespace pel::specmap {

namespace {

// The open dialog's title and filters are the same in both languages.
const char* const kOpenTitle = "Sélectionner Image";
const char* const kOpenFilters = "Fichiers png (*.png);;Fichiers jpeg (*.jpg *.jpeg);;Tous les fichiers (*)";

const char* const kGreyAtlas = "sun_spectre.png";
const char* const kAnnotatedAtlas = "sun_spectre_annot_V2.png";
const char* const kColourStrip = "sun_spectre_color.png";

// The atlas view starts at this column: the spectrum's left part is plain colour.
constexpr double kFirstColumn = 200;
// Rows the view shows above a band found, so that its first red line is not on the edge.
constexpr int kRowsAboveMatch = 100;

// Red lines on the atlas, white marks on the strip: 4 screen pixels wide, above the picture.
constexpr double kMarkWidth = 4;
constexpr double kMarkZ = 1000;
// The mark of a place jumped to: a short tick at the view's left edge, so that the line itself
// stays in sight.
const QColor kJumpColour(0, 160, 255);
constexpr double kJumpTick = 50;

const char* const kJumpHint = QT_TRANSLATE_NOOP("main_wnd_UI", "Raie ou longueur d'onde (H alpha, 656,28 nm)");
const char* const kColumnNm = QT_TRANSLATE_NOOP("main_wnd_UI", "nm");
const char* const kColumnLine = QT_TRANSLATE_NOOP("main_wnd_UI", "Raie");
const char* const kColumnRow = QT_TRANSLATE_NOOP("main_wnd_UI", "Ligne image");

using app::translated;

// The box layout that holds `widget` among its parent's layouts.
QBoxLayout* boxHolding(QWidget* widget) {
    for (QBoxLayout* box : widget->parentWidget()->findChildren<QBoxLayout*>())
        if (box->indexOf(widget) >= 0) return box;
    return nullptr;
}

// A colour picture as the views take it: 8 bits, planes red, green, blue.
cv::Mat toRgb8(const cv::Mat& picture) {
    cv::Mat eight = picture;
    if (picture.depth() != CV_8U) picture.convertTo(eight, CV_8U, picture.depth() == CV_16U ? 1.0 / 256 : 1.0);
    cv::Mat rgb;
    switch (eight.channels()) {
        case 1: cv::cvtColor(eight, rgb, cv::COLOR_GRAY2RGB); break;
        case 4: cv::cvtColor(eight, rgb, cv::COLOR_BGRA2RGB); break;
        default: cv::cvtColor(eight, rgb, cv::COLOR_BGR2RGB); break;
    }
    return rgb;
}

// A grey 8-bit picture as a QImage of its own (the picture may go away).
QImage greyImage(const cv::Mat& grey) {
    QImage img(grey.data, grey.cols, grey.rows, static_cast<qsizetype>(grey.step), QImage::Format_Grayscale8);
    return img.copy();
}

// The picture fitted into the label, its shape kept (a spectrum stretched to the label's shape
// would show its lines at false spacings).
void showInLabel(QLabel* label, const QImage& picture, Qt::TransformationMode mode) {
    if (picture.isNull()) return;
    label->setPixmap(QPixmap::fromImage(picture.scaled(label->size(), Qt::KeepAspectRatio, mode)));
}

}  // namespace

SpecmapTab::SpecmapTab(app::TabContext& ctx)
    : TabController(ctx),
      ref_view_(ctx.view("map_image_ref_view")),
      color_view_(ctx.view("map_image_color_view")),
      goto_combo_(ctx.widget<QComboBox>("map_goto_combo")),
      file_name_lbl_(ctx.widget<QLabel>("map_file_name_lbl")),
      img_to_find_lbl_(ctx.widget<QLabel>("map_img_to_find_lbl")),
      pixel_size_text_(ctx.widget<QLineEdit>("map_pixel_size_text")),
      flipud_checkbox_(ctx.widget<QCheckBox>("map_flipud_checkbox")),
      img_found_lbl_(ctx.widget<QLabel>("map_img_found_lbl")),
      jump_text_(new QLineEdit(goto_combo_->parentWidget())),
      lines_table_(new QTableWidget(0, 3, img_found_lbl_->parentWidget())),
      lines_(atlas_lines()) {
    // The atlas scrolls along its rows only; the coloured strip is a fixed picture.
    ImageView* atlas = setUpView("map_image_ref_view", false, false);
    atlas->setAspectLocked(false);
    atlas->setMouseEnabled(false, true);
    ImageView* strip = setUpView("map_image_color_view", false, false);
    strip->setAspectLocked(false);
    strip->setMouseEnabled(false, false);
    strip->setMenuEnabled(false);
    setObjectName(QStringLiteral("specmap_tab"));

    // Any line or wavelength, under the list of the nine places.
    jump_text_->setObjectName(QStringLiteral("map_jump_text"));
    jump_text_->setPlaceholderText(translated(kJumpHint));
    jump_text_->setToolTip(translated(kJumpHint));
    if (QBoxLayout* box = boxHolding(goto_combo_)) box->insertWidget(box->indexOf(goto_combo_) + 1, jump_text_);
    // The lines of the band found, under its picture.
    lines_table_->setObjectName(QStringLiteral("map_lines_table"));
    lines_table_->setHorizontalHeaderLabels({translated(kColumnNm), translated(kColumnLine), translated(kColumnRow)});
    lines_table_->verticalHeader()->hide();
    lines_table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lines_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lines_table_->horizontalHeader()->setStretchLastSection(true);
    lines_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines_table_->setSelectionMode(QAbstractItemView::SingleSelection);
    lines_table_->setMinimumHeight(120);
    if (QBoxLayout* box = boxHolding(img_found_lbl_)) {
        // The two pictures and the list share the column's height.
        box->insertWidget(box->indexOf(img_found_lbl_) + 1, lines_table_, 2);
        for (QWidget* picture : {static_cast<QWidget*>(img_to_find_lbl_), static_cast<QWidget*>(img_found_lbl_)})
            if (box->indexOf(picture) >= 0) box->setStretch(box->indexOf(picture), 1);
    }

    // The nine places of the atlas, named after their lines.
    goto_combo_->clear();
    for (const JumpPlace& place : jump_places()) goto_combo_->addItem(QString::fromUtf8(place.label));

    auto* reset = ctx.widget<QPushButton>("map_reset_btn");
    auto* open = ctx.widget<QPushButton>("map_open_btn");
    auto* locate = ctx.widget<QPushButton>("map_localise_btn");
    ctx.guard().connect(reset, &QPushButton::clicked, QStringLiteral("map_reset"), [this] { map_reset(); });
    ctx.guard().connect(goto_combo_, &QComboBox::currentTextChanged, QStringLiteral("map_goto"), [this] { map_goto(); });
    ctx.guard().connect(open, &QPushButton::clicked, QStringLiteral("map_image_open"), [this] { map_image_open(); });
    ctx.guard().connect(locate, &QPushButton::clicked, QStringLiteral("map_localize"), [this] { map_localize(); });
    ctx.guard().connect(jump_text_, &QLineEdit::returnPressed, QStringLiteral("map_jump"), [this] { map_jump(); });
    // A line of the band picked in the list is shown in the atlas.
    ctx.guard().connect(lines_table_, &QTableWidget::itemSelectionChanged, QStringLiteral("map_lines_table_sel_changed"),
                        [this] {
                            const int row = lines_table_->currentRow();
                            if (row >= 0 && row < static_cast<int>(bandLines_.size()))
                                showWavelength(bandLines_[static_cast<std::size_t>(row)].nm);
                        });
    controls_ = {reset, goto_combo_, open, locate, pixel_size_text_, flipud_checkbox_, jump_text_, lines_table_};
    // While a picture is read or located, its inputs wait; the atlas can still be browsed.
    job_ = makeJob("specmap_job", {open, locate, pixel_size_text_, flipud_checkbox_});

    // The pictures are inflated and put into the views when the tab is first shown: inflating,
    // levelling and drawing the annotated atlas takes a moment that the window's start and the
    // other tabs need not wait for.
    auto* tabs = ctx.widget<QTabWidget>("tab_main");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(ref_view_)) page_ = tabs->widget(i);
    connect(tabs, &QTabWidget::currentChanged, this, [this, tabs] {
        if (tabs->currentWidget() != page_) return;
        loadAtlas();
        showAtlasPictures();
    });

    atlasUsable_ = checkAtlas();
}

bool SpecmapTab::checkAtlas() {
    try {
        // The signature, the header and the first row of each picture; its end is looked at too,
        // so that a picture cut short is refused here already.
        for (const char* name : {kColourStrip, kAnnotatedAtlas, kGreyAtlas})
            read_image_region(ctx_.resourcePath(QString::fromLatin1(name)).toStdString(),
                              [](int, int cols) { return cv::Rect(0, 0, cols, 1); });
    } catch (const std::exception& e) {
        print(pel::tr(kMsgAtlasMissing), e.what());  // the reader's reason names the file
        disableTab();
        return false;
    }
    return true;
}

void SpecmapTab::loadAtlas() {
    if (!atlasUsable_ || atlasRequested_) return;
    atlasRequested_ = true;
    struct Pictures {
        cv::Mat strip, annotated, atlas;
        std::string error;
    };
    auto read = std::make_shared<Pictures>();
    auto path = [this](const char* name) { return ctx_.resourcePath(QString::fromLatin1(name)).toStdString(); };
    job_->start(
        QStringLiteral("map_atlas"),
        [read, strip = path(kColourStrip), annotated = path(kAnnotatedAtlas), atlas = path(kGreyAtlas)](app::JobContext&) {
            try {
                read->strip = toRgb8(read_image(strip));
                read->annotated = toRgb8(read_image(annotated));
                read->atlas = read_atlas(atlas);
            } catch (const std::exception& e) {
                read->error = e.what();  // the reader's reason names the file
            }
        },
        [this, read] {
            if (!read->error.empty()) {
                print(pel::tr(kMsgAtlasMissing), read->error);
                atlasUsable_ = false;
                disableTab();
                return;
            }
            strip_ = read->strip;
            annotated_ = read->annotated;
            atlas_ = read->atlas;
            map_iw_ = annotated_.cols;
            map_ih_ = annotated_.rows;
            map_color_iw_ = strip_.cols;
            map_color_ih_ = strip_.rows;
            auto* tabs = ctx_.widget<QTabWidget>("tab_main");
            if (page_ && tabs->currentWidget() == page_) showAtlasPictures();
        });
}

void SpecmapTab::showAtlasPictures() {
    if (picturesShown_ || !atlasLoaded()) return;
    picturesShown_ = true;
    ref_view_->setImage(annotated_, false, true);
    color_view_->setImage(strip_, false, true);
    color_view_->setRange(QRectF(0, 0, map_color_iw_, map_color_ih_), 0);
    showAtlasRows(pendingRow_);
}

void SpecmapTab::disableTab() {
    for (QWidget* w : controls_) w->setEnabled(false);
    auto* tabs = ctx_.widget<QTabWidget>("tab_main");
    const int i = tabs->indexOf(page_);
    if (i >= 0) tabs->setTabEnabled(i, false);
    if (page_) page_->setEnabled(false);
}

void SpecmapTab::showAtlasRows(double firstRow) {
    // Asked before the pictures are read (a jump while they inflate): shown with them.
    pendingRow_ = firstRow;
    if (!picturesShown_) return showAtlasPictures();
    ref_view_->setRange(QRectF(kFirstColumn, firstRow, map_iw_ - kFirstColumn, kViewRows), 0);
}

void SpecmapTab::map_reset() {
    if (!atlasUsable_) return;
    showAtlasRows(0);
}

void SpecmapTab::map_goto() {
    const int i = goto_combo_->currentIndex();
    if (!atlasUsable_ || i < 0 || i >= static_cast<int>(jump_places().size())) return;
    showAtlasRows(jump_places()[static_cast<std::size_t>(i)].row);
}

void SpecmapTab::map_jump() {
    if (!atlasUsable_) return;
    const std::string text = jump_text_->text().toStdString();
    const std::optional<AtlasPlace> place = find_atlas_place(text, lines_);
    if (!place) {
        print(pel::tr(kMsgUnknownPlace), "\"" + text.substr(0, 64) + "\"");
        return;
    }
    print(place->label);
    showWavelength(place->nm);
}

void SpecmapTab::showWavelength(double nm) {
    const double row = row_of_wavelength(nm);
    showAtlasRows(std::clamp(row - kViewRows / 2.0, 0.0, static_cast<double>(kAtlasRows - kViewRows)));
    ref_view_->removeItem(jumpMark_);
    jumpMark_ = ref_view_->addLine(QLineF(kFirstColumn, row, kFirstColumn + kJumpTick, row), QPen(kJumpColour, kMarkWidth));
    jumpMark_->setZValue(kMarkZ);
}

void SpecmapTab::map_image_open() {
    const QString path = ctx_.dialogs().openFile(ctx_.window(), QString::fromUtf8(kOpenTitle),
                                                 QString::fromStdString(ctx_.state().working_dir),
                                                 app::withTiffFilter(QString::fromLatin1(kOpenFilters)));
    if (path.isEmpty()) return;
    file_map_ = path.toStdString();
    ctx_.state().working_dir = get_dirpath(file_map_);
    file_name_lbl_->setText(path);
    img_to_find_lbl_->clear();
    // The preview is the picture as the locator reads it (8-bit grey).
    auto preview = std::make_shared<QImage>();
    job_->start(
        QStringLiteral("map_image_open"),
        [file = file_map_, preview](app::JobContext&) { *preview = greyImage(read_spectrum_picture(file)); },
        [this, preview] { showInLabel(img_to_find_lbl_, *preview, Qt::SmoothTransformation); });
}

void SpecmapTab::map_localize() {
    if (!atlasLoaded()) return;
    const std::string sizeText = pixel_size_text_->text().toStdString();
    const std::optional<double> size = parse_pixel_size(sizeText);
    if (!size) {
        print(pel::tr(kMsgPixelSize), "\"" + sizeText.substr(0, 64) + "\"");
        return;
    }
    if (file_map_.empty()) {
        print(pel::tr(kMsgNoPicture));
        return;
    }
    // The marks of the last location go: what follows shows this one's, or none.
    clearMarks();
    auto found = std::make_shared<std::optional<AtlasMatch>>();
    job_->start(
        QStringLiteral("map_localize"),
        [atlas = atlas_, file = file_map_, size = *size, flip = flipud_checkbox_->isChecked(), found](app::JobContext&) {
            try {
                *found = locate_in_atlas(atlas, read_spectrum_picture(file), size, flip);
            } catch (const LocateError& e) {
                print(e.what());  // the reason, as it stands; nothing is drawn
            } catch (const IoError& e) {
                print(e.what());
            }
        },
        [this, found] {
            if (!*found) return;
            match_ = **found;
            print(match_line(match_));
            showMatch(match_);
        });
}

void SpecmapTab::clearMarks() {
    for (QGraphicsItem* line : redLines_) ref_view_->removeItem(line);
    redLines_.clear();
    color_view_->removeItem(lineA_);
    color_view_->removeItem(lineB_);
    lineA_ = lineB_ = nullptr;
    img_found_lbl_->clear();
    bandLines_.clear();
    lines_table_->setRowCount(0);
}

void SpecmapTab::showMatch(const AtlasMatch& m) {
    const int endY = m.startY + m.height;
    showAtlasRows(m.startY - kRowsAboveMatch);

    // The band on the atlas.
    const QPen red(QColor(200, 0, 0), kMarkWidth);
    for (int y : {m.startY, endY}) {
        QGraphicsItem* line = ref_view_->addLine(QLineF(kFirstColumn, y, map_iw_, y), red);
        line->setZValue(kMarkZ);
        redLines_.push_back(line);
    }

    // The band on the strip, which folds the atlas's height onto its width.
    const double s = static_cast<double>(map_color_iw_) / map_ih_;
    const QPen white(QColor(255, 255, 255), kMarkWidth);
    lineA_ = color_view_->addLine(QLineF(m.startY * s, 0, m.startY * s, map_color_ih_), white);
    lineB_ = color_view_->addLine(QLineF(endY * s, 0, endY * s, map_color_ih_), white);
    lineA_->setZValue(kMarkZ);
    lineB_->setZValue(kMarkZ);

    // The atlas's own rows of the band, to compare with the picture above.
    const cv::Mat band = atlas_.rowRange(m.startY, std::min(endY, atlas_.rows));
    showInLabel(img_found_lbl_, greyImage(band), Qt::FastTransformation);

    // The atlas lines of the band and where the picture shows them.
    bandLines_ = lines_in_band(m, lines_);
    lines_table_->setRowCount(static_cast<int>(bandLines_.size()));
    for (int i = 0; i < static_cast<int>(bandLines_.size()); ++i) {
        const BandLine& l = bandLines_[static_cast<std::size_t>(i)];
        const QString cells[] = {QString::number(l.nm, 'f', 3), QString::fromStdString(line_label(l)),
                                 QString::number(std::lround(l.pictureRow))};
        for (int c = 0; c < 3; ++c) lines_table_->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

}  // namespace pel::specmap
