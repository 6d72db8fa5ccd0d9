#include "mosaic/mosaic_tab.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <opencv2/imgproc.hpp>

#include <memory>

#include "app/thumbnails.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/stop.h"
#include "stack/sharpen.h"
#include "widgets/image_view.h"
#include "widgets/thumbnail_list.h"

namespace pel::mosaic {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
using app::translated;

bool isRasterExtension(const std::string& ext) { return ext == "png" || ext == "jpg"; }

// A picture as read (blue, green, red) in the view's plane order (red first).
cv::Mat redFirst(const cv::Mat& image) {
    if (image.channels() == 3) {
        cv::Mat rgb;
        cv::cvtColor(image, rgb, cv::COLOR_BGR2RGB);
        return rgb;
    }
    if (image.channels() == 4) {
        cv::Mat rgba;
        cv::cvtColor(image, rgba, cv::COLOR_BGRA2RGBA);
        return rgba;
    }
    return image;
}

}  // namespace

MosaicTab::MosaicTab(app::TabContext& ctx)
    : TabController(ctx),
      thumbs_(ctx.widget<QListWidget>("mosa_img_list_view")),
      view_(ctx.view("mosa_image_view")),
      dirLabel_(ctx.widget<QLabel>("mosa_dir_lbl")),
      sharpNone_(ctx.widget<QRadioButton>("mosa_sharpnone_radio")),
      sharpLow_(ctx.widget<QRadioButton>("mosa_sharplow_radio")) {
    setUpView("mosa_image_view", false, false);
    view_->hideButtons(true);
    auto* runButton = ctx.widget<QPushButton>("run_mosa_btn");

    // The bar and its Stop button come under the run button while a run goes.
    progress_ = app::addProgressBar(runButton, "mosa_progress_bar", true);
    // While a run goes, nothing that would change its strips or options can be used; the strips
    // can still be looked at.
    job_ = makeJob("mosa_job", {ctx.widget("mosa_img_open"), runButton, sharpNone_, sharpLow_, ctx.widget("mosa_sharphigh_radio")},
                   progress_, "mosa_stop_btn", QT_TRANSLATE_NOOP("main_wnd_UI", "Mosaïque arrêtée"));

    setUpThumbnailColumn(thumbs_, app::kThumbnailSide);

    // The label names the folder the run writes to: the file list's, which other tabs may have
    // replaced, so it is shown again whenever the tab comes to the front.
    onShown("tab_mosa", [this] { showListFolder(); });

    app::Guard& g = ctx.guard();
    g.connect(ctx.widget<QPushButton>("mosa_img_open"), &QPushButton::clicked, "mosa_img_open_clicked",
              [this] { mosa_img_open_clicked(); });
    g.connect(runButton, &QPushButton::clicked, "run_mosa_clicked", [this] { run_mosa_clicked(); });
    g.connect(thumbs_->selectionModel(), &QItemSelectionModel::selectionChanged, "mosa_img_list_view_sel_changed",
              [this] { mosa_img_list_view_sel_changed(); });
}

std::string MosaicTab::listFolder() const {
    const FileList& list = fileList();
    return list.folder.empty() ? ctx_.state().working_dir : list.folder;
}

void MosaicTab::showListFolder() { dirLabel_->setText(qs(listFolder())); }

// ---------------------------------------------------------------- opening

void MosaicTab::mosa_img_open_clicked() {
    const std::string mosa_dir = ctx_.state().working_dir;
    view_->clear();
    QString filter = ctx_.state().pattern;
    const QStringList chosen = ctx_.dialogs().openFiles(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Sélectionner Images")), qs(mosa_dir),
        app::withTiffFilter(translated(QT_TRANSLATE_NOOP("main_wnd_UI",
                                                  "Fichiers png (*.png);;Fichiers disk.png (*_disk.png);;Fichiers protus.png "
                                                  "(*_protus.png);;Fichiers clahe.png (*_clahe.png);;Fichiers recon fits "
                                                  "(*_recon.fits);;Tous les fichiers (*)"))),
        &filter);
    ctx_.state().pattern = filter;
    if (chosen.isEmpty()) return;  // cancelled: the list and the folders stay

    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(p.toStdString());
    fileList() = FileList::of_paths(std::move(paths));
    ctx_.state().working_dir = fileList().folder;
    showListFolder();
    load_mosa_imagettes(fileList().paths, "tab_mosa");
}

void MosaicTab::load_mosa_imagettes(const std::vector<std::string>& my_file_list, const char* app_tab) {
    {
        const QSignalBlocker quiet(thumbs_->selectionModel());
        thumbs_->clear();
    }
    if (check_extension(my_file_list).empty()) return;  // mixed extensions: its line was printed
    ctx_.widget<QTabWidget>("tab_main")->setCurrentWidget(ctx_.widget<QWidget>(app_tab));
    // Every strip keeps its row, aligned with the list, named at once; its picture follows as it
    // is read. One that cannot be read stays without a picture, with the reader's reason, and the
    // run will refuse it.
    for (const std::string& path : my_file_list) thumbs_->addItem(qs(short_name(path)));
    app::load_thumbnails(
        *job_, my_file_list,
        [this, my_file_list](std::size_t i, const app::Thumbnail& t) {
            if (t.kind == app::Thumbnail::Unreadable)
                print(pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur lecture image :")), my_file_list[i], ":", t.why);
            else if (!t.picture.isNull())
                setThumbnail(thumbs_, static_cast<int>(i), t.picture);
        },
        [this](const std::vector<app::Thumbnail>&) {
            view_->setHistogramVisible(false);
            thumbs_->setFocus();
            if (thumbs_->count() > 0) thumbs_->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        });
}

// ---------------------------------------------------------------- showing

bool MosaicTab::display_mosa_image_png(const std::string& file_name) {
    cv::Mat image;
    try {
        image = read_image(file_name);
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    show(redFirst(image));
    return true;
}

bool MosaicTab::display_mosa_image_fits(const std::string& file_name) {
    cv::Mat image;
    try {
        image = read_fits_image(file_name).image;  // ORVA's FITS and the mosaic's come upright
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    show(image);
    return true;
}

void MosaicTab::show(const cv::Mat& image) {
    // Levels fitted to each image. Zoom and pan stay from one strip to the next; an image of
    // another size (the square mosaic after a strip) is fitted, or only part of it would show.
    const bool sameSize = view_->hasImage() && view_->image().size() == image.size();
    view_->setImage(image, !sameSize, true);
}

void MosaicTab::mosa_img_list_view_sel_changed() {
    const int row = thumbs_->currentRow();
    if (row < 0 || row >= static_cast<int>(fileList().size())) return;
    const std::string& path = fileList().paths[static_cast<std::size_t>(row)];
    const std::string ext = get_extension(path);
    if (ext == "fits") display_mosa_image_fits(path);
    else if (isRasterExtension(ext) || ext == "tif" || ext == "tiff") display_mosa_image_png(path);
    view_->setHistogramVisible(true);
}

// ---------------------------------------------------------------- the run

int MosaicTab::sharpeningLevel() {
    if (sharpNone_->isChecked()) return 0;
    ctx_.state().sharp_level = sharpLow_->isChecked() ? kSharpLow : kSharpHigh;
    return ctx_.state().sharp_level;
}

void MosaicTab::run_mosa_clicked() {
    const std::vector<std::string> files = fileList().paths;
    if (files.empty() || job_->isRunning()) return;
    const std::string folder = listFolder();
    const int level = sharpeningLevel();

    // The run works on copies of the list and options; its result comes back here.
    auto result = std::make_shared<MosaicResult>();
    job_->start(
        QStringLiteral("run_mosa_clicked"),
        [files, folder, level, result](app::JobContext& job) {
            *result = run_mosaic(files, folder, level, {}, job.progress(), job.stop());
        },
        [this, result] { showResult(*result); });
}

void MosaicTab::showResult(const MosaicResult& result) {
    written_ = result.written;
    // A failed run has printed its reason; nothing new is shown.
    if (result.status != MosaicStatus::Done || result.im.empty()) return;
    show(result.sharp.empty() ? result.im : result.sharp);
    view_->setHistogramVisible(true);
}

}  // namespace pel::mosaic
