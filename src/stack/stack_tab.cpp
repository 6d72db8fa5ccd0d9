#include "stack/stack_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <opencv2/core.hpp>

#include <algorithm>
#include <memory>

#include "app/thumbnails.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/selection_list.h"
#include "select/flip_file.h"
#include "stack/stack_run.h"
#include "widgets/image_view.h"
#include "widgets/thumbnail_list.h"

namespace pel::stack {

namespace {

constexpr const char* kNoSeries = QT_TRANSLATE_NOOP("main_wnd_UI", "Aucune image à empiler : ouvrir d'abord une série");

QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }
using app::translated;

bool isRasterExtension(const std::string& ext) { return ext == "png" || ext == "jpg" || ext == "tif" || ext == "tiff"; }

// A file the series leaves out: a colour image cannot be stacked, a file that cannot be read
// would stop the run.
bool leftOut(const app::Thumbnail& t) { return t.kind == app::Thumbnail::Colour || t.kind == app::Thumbnail::Unreadable; }

// Makes row `row` of a list current and selected, when it exists.
void selectRow(QListWidget* list, int row) {
    if (row < 0 || row >= list->count()) return;
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

}  // namespace

StackTab::StackTab(app::TabContext& ctx)
    : TabController(ctx),
      thumbs_(ctx.widget<QListWidget>("stack_img_list_view")),
      names_(ctx.widget<QListWidget>("stack_list")),
      results_(ctx.widget<QListWidget>("stack_list_result")),
      view_(ctx.view("stack_image_view")),
      dirLabel_(ctx.widget<QLabel>("stack_dir_lbl")),
      progress_(ctx.widget<QProgressBar>("stack_progress_bar")),
      noAlign_(ctx.widget<QCheckBox>("stack_noalign_checkbox")),
      second_(ctx.widget<QComboBox>("stack_second_combo")),
      sharpLow_(ctx.widget<QRadioButton>("stack_sharplow_radio")),
      runButton_(ctx.widget<QPushButton>("run_app_btn")) {
    setUpView("stack_image_view", false, false);
    view_->hideButtons(true);
    // The bar's place stays reserved while it is hidden: when a run starts, the panel neither
    // grows a scroll bar nor moves its buttons.
    QSizePolicy barPolicy = progress_->sizePolicy();
    barPolicy.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(barPolicy);
    // While a run goes, nothing that would change its series, its options or the files it reads
    // can be used; the images and results can still be looked at.
    job_ = makeJob("stack_job",
                   {ctx.widget("stack_img_list_open"), ctx.widget("stack_open_sel_list_btn"), ctx.widget("stack_remove_btn"),
                    ctx.widget("stack_flip_hb_btn"), ctx.widget("stack_flip_dg_btn"), noAlign_, second_, sharpLow_,
                    ctx.widget("stack_sharphigh_radio"), runButton_},
                   progress_, "stack_stop_btn", QT_TRANSLATE_NOOP("main_wnd_UI", "Empilement arrêté"));
    // Thumbnails in one column, each name under its picture (the list is narrow).
    setUpThumbnailColumn(thumbs_, app::kThumbnailSide);
    // The two lists of the side panel share what room the panel has rather than asking for their
    // default height: with the working folder's wrapping label, the scroll area gives the panel
    // its preferred height, and the result list would fall below the fold at 1280 x 800.
    for (QListWidget* list : {names_, results_}) {
        QSizePolicy policy = list->sizePolicy();
        policy.setVerticalPolicy(QSizePolicy::Ignored);
        list->setSizePolicy(policy);
    }

    // The label names the folder the series belongs to; before any series, the working folder,
    // once the ini file has been read at start and whenever the tab comes to the front (other
    // tabs move it).
    onShown("tab_stack", [this] { showListFolder(); });

    app::Guard& g = ctx.guard();
    button("stack_img_list_open", "stack_img_list_open_clicked", [this] { stack_img_list_open_clicked(); });
    button("stack_open_sel_list_btn", "stack_open_sel_list", [this] { stack_open_sel_list(); });
    button("stack_save_list_btn", "stack_save_list", [this] { stack_save_list(); });
    button("stack_remove_btn", "stack_remove_item", [this] { stack_remove_item(); });
    button("stack_flip_hb_btn", "stack_flip_hb", [this] { stack_flip_hb(); });
    button("stack_flip_dg_btn", "stack_flip_dg", [this] { stack_flip_dg(); });
    button("run_app_btn", "run_stack_clicked", [this] { run_stack_clicked(); });
    g.connect(thumbs_, &QListWidget::itemSelectionChanged, "stack_img_list_view_sel_changed",
              [this] { stack_img_list_view_sel_changed(); });
    g.connect(names_, &QListWidget::itemClicked, "stack_list_clicked", [this] { stack_list_clicked(); });
    g.connect(results_, &QListWidget::itemClicked, "stack_list_result_clicked", [this] { stack_list_result_clicked(); });
}

// ---------------------------------------------------------------- opening

void StackTab::setListFolder(const std::string& folder) {
    ctx_.state().working_dir = folder;
    showListFolder();
}

std::string StackTab::listFolder() const {
    const FileList& list = fileList();
    return list.folder.empty() ? ctx_.state().working_dir : list.folder;
}

void StackTab::showListFolder() { dirLabel_->setText(qs(listFolder())); }

void StackTab::stack_img_list_open_clicked() {
    QString filter = ctx_.state().pattern;
    const QStringList chosen = ctx_.dialogs().openFiles(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Sélectionner Images")), qs(ctx_.state().working_dir),
        app::withTiffFilter(translated(QT_TRANSLATE_NOOP(
            "main_wnd_UI",
            "Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers clahe png (*_clahe.png);;Fichiers jpeg (*.jpg *.jpeg)"))),
        &filter);
    // Cancelled: the series, both lists and the view stay as they were.
    if (chosen.isEmpty()) return;
    ctx_.state().pattern = filter;
    view_->clear();
    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(ss(p));
    fileList() = FileList::of_paths(std::move(paths));
    setListFolder(fileList().folder);
    load_imagettes();
}

void StackTab::stack_open_sel_list() {
    const QString chosen = ctx_.dialogs().openFile(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Ouvrir une liste de fichier")),
        qs(ctx_.state().working_dir), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers liste (t*_sel.txt)")));
    if (chosen.isEmpty()) return;  // cancelled: nothing changes
    const std::string listFile = ss(chosen);
    // Read before anything changes: a file that is no list leaves the series as it was.
    FileList list = FileList::in_folder(get_dirpath(listFile), read_selection_list(listFile));
    view_->clear();
    fileList() = std::move(list);
    setListFolder(fileList().folder);
    load_imagettes();
}

void StackTab::showNewSeries() {
    names_->clear();
    for (const std::string& f : fileList().paths) names_->addItem(qs(short_name(f)));
    view_->setHistogramVisible(false);
    selectRow(names_, 0);
    thumbs_->setFocus();
    // Row 0 of the thumbnails current and selected shows the first image.
    if (thumbs_->count() > 0) {
        {
            const QSignalBlocker quiet(thumbs_);
            selectRow(thumbs_, 0);
        }
        stack_img_list_view_sel_changed();
    }
}

void StackTab::load_imagettes() {
    const std::vector<std::string> files = fileList().paths;
    thumbs_->clear();
    if (check_extension(files).empty()) {  // mixed extensions: its line was printed
        showNewSeries();
        return;
    }
    auto* tabs = ctx_.widget<QTabWidget>("tab_main");
    tabs->setCurrentWidget(ctx_.widget<QWidget>("tab_stack"));
    // Every file gets its row at once; the pictures follow as they are read.
    for (const std::string& path : files) thumbs_->addItem(qs(short_name(path)));
    app::load_thumbnails(
        *job_, files,
        [this, files](std::size_t i, const app::Thumbnail& t) {
            if (!t.why.empty()) print(t.why);
            if (leftOut(t)) {
                print("Error " + files[i] +
                      (t.kind == app::Thumbnail::Colour ? pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", " : Image couleur"))
                                                        : pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", " : Image illisible"))));
            } else if (!t.picture.isNull()) {
                setThumbnail(thumbs_, static_cast<int>(i), t.picture);
            }
        },
        [this, files](const std::vector<app::Thumbnail>& all) {
            std::vector<std::string> kept;
            const QSignalBlocker quiet(thumbs_);
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (!leftOut(all[i])) kept.push_back(files[i]);
                else delete thumbs_->takeItem(static_cast<int>(kept.size()));  // the row of file i now
            }
            fileList().paths = std::move(kept);
            showNewSeries();
        });
}

// ---------------------------------------------------------------- showing

bool StackTab::display_stack_image_png(const std::string& file_name) {
    return view_->showImageFile(file_name);
}

bool StackTab::display_stack_image_fits(const std::string& file_name) {
    cv::Mat image;
    try {
        image = read_fits_image(file_name).image;
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    // FITS files, the program's own results too, store their bottom row first: as read, the
    // picture is the right way up.
    view_->setImage(image, false, true);
    return true;
}

bool StackTab::displayByExtension(const std::string& file_name) {
    const std::string ext = get_extension(file_name);
    if (ext == "fits") return display_stack_image_fits(file_name);
    if (isRasterExtension(ext)) return display_stack_image_png(file_name);
    return false;
}

void StackTab::stack_img_list_view_sel_changed() {
    const int i = thumbs_->currentRow();
    if (i < 0 || i >= static_cast<int>(fileList().size())) return;
    displayByExtension(fileList().paths[static_cast<std::size_t>(i)]);
    shownByThumbs_ = i;
    view_->setHistogramVisible(true);
    selectRow(names_, i);
}

void StackTab::stack_list_clicked() {
    const int i = names_->currentRow();
    if (i < 0 || i >= static_cast<int>(fileList().size())) return;
    shownByThumbs_ = -1;
    selectRow(thumbs_, i);
    // Shown already when the thumbnail list moved to that row.
    if (shownByThumbs_ != i) displayByExtension(fileList().paths[static_cast<std::size_t>(i)]);
    shownByThumbs_ = -1;
    view_->setHistogramVisible(false);
}

void StackTab::stack_list_result_clicked() {
    const int i = results_->currentRow();
    if (i < 0 || i >= static_cast<int>(file_result_.size())) return;
    displayByExtension(file_result_[static_cast<std::size_t>(i)]);
}

// ---------------------------------------------------------------- editing the series

void StackTab::stack_remove_item() {
    const int i = names_->currentRow();
    if (i < 0) return;
    std::vector<std::string>& files = fileList().paths;
    if (i < static_cast<int>(files.size())) files.erase(files.begin() + i);
    {
        const QSignalBlocker quiet(thumbs_);  // the list's own reselection shows nothing
        delete names_->takeItem(i);
        if (i < thumbs_->count()) delete thumbs_->takeItem(i);
        selectRow(thumbs_, thumbs_->currentRow());
    }
    view_->clear();
    stack_img_list_view_sel_changed();
}

void StackTab::flip(bool topBottom) {
    const int i = thumbs_->currentRow();
    if (i < 0 || i >= static_cast<int>(fileList().size())) return;
    const std::string path = fileList().paths[static_cast<std::size_t>(i)];
    const std::string ext = get_extension(path);
    if (ext == "fits") {
        // FITS files are turned in the view only.
        if (!view_->hasImage()) return;
        cv::Mat flipped;
        cv::flip(view_->image(), flipped, topBottom ? 0 : 1);
        view_->setImage(flipped, false, true);
        return;
    }
    if (!isRasterExtension(ext)) return;
    // Written over the file through a temporary file, depth and planes as stored.
    const cv::Mat flipped = flip_image_file(path, topBottom ? FlipAxis::TopBottom : FlipAxis::LeftRight);
    view_->setImage(flipped, false, true);
    setThumbnail(thumbs_, i, app::thumbnail_of(flipped).picture);
    print(path + pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", " enregistré")));
}

void StackTab::stack_flip_hb() { flip(true); }

void StackTab::stack_flip_dg() { flip(false); }

void StackTab::stack_save_list() {
    std::vector<std::string> names;
    for (int r = 0; r < names_->count(); ++r) names.push_back(ss(names_->item(r)->text()));
    // Beside the images it names, which is where a list is read from.
    save_selection_list(listFolder(), names);
}

// ---------------------------------------------------------------- the run

void StackTab::run_stack_clicked() {
    const std::vector<std::string> files = fileList().paths;
    if (job_->isRunning()) return;
    if (files.empty()) {
        print(pel::tr(kNoSeries));
        return;
    }
    file_result_.clear();
    file_name_result_.clear();
    results_->clear();

    StackOptions options;
    // Results beside the series, where ORVA's logs and the companion images are too.
    options.workingDir = fileList().folder.empty() ? get_dirpath(files.front()) : fileList().folder;
    options.plain = noAlign_->isChecked();
    options.second = ss(second_->currentText());
    ctx_.state().sharp_level = sharpLow_->isChecked() ? kSharpLow : kSharpHigh;
    options.sharpLevel = ctx_.state().sharp_level;

    // The run works on copies of the series and options; its bar and results come back here.
    auto result = std::make_shared<StackResult>();
    job_->start(
        QStringLiteral("run_stack_clicked"),
        [files, options, result](app::JobContext& job) {
            *result = run_stack(files, options, job.progress(), job.stop());
        },
        [this, result] { showResults(*result); });
}

void StackTab::showResults(const StackResult& result) {
    file_result_ = result.files;
    file_name_result_ = result.names;
    for (const std::string& name : file_name_result_) results_->addItem(qs(name));
    // A run that stopped has printed its reason; the files it wrote are listed, nothing is shown.
    if (!result.ok || result.display.empty()) return;
    view_->clear();
    display_stack_image_fits(result.display);
    view_->setHistogramVisible(true);
    selectRow(results_, results_->count() - 1);
}

}  // namespace pel::stack
