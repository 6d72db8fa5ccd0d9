/*
 * Keeps the animation page's series of image files in step with its list widget and views, and
 * runs the crop and video-creation jobs on that series. The file list, the list rows and
 * `file_names_` are kept index for index: opening files, adding files or loading a selection list
 * fills them, and selecting a row shows that image. A flip rewrites the current file on disk. The
 * 100-pixel region drawn on the view sets what the crop job cuts. Timing validation reads the
 * count and rate fields, may put the series in date order and fills the size and length labels.
 * Creation validates first, runs its job, then plays the MP4 in a video player loaded from a
 * plugin on the stacked widget's second page. While a job runs, `job_` holds the listed buttons
 * and fields, and the job's finishing step alone changes the series.
 */
#include "anim/anim_tab.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <opencv2/core.hpp>

#include <algorithm>
#include <memory>

#include "anim/anim_create.h"
#include "anim/anim_crop.h"
#include "anim/anim_frames.h"
#include "anim/anim_image.h"
#include "anim/video_player.h"
#include "core/plugins.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/selection_list.h"
#include "core/stop.h"
#include "select/flip_file.h"
#include "widgets/image_view.h"
#include "widgets/view_items.h"

namespace pel::anim {

namespace {

// Converts between the core's `std::string` paths and Qt text; both directions use UTF-8.
QString qs(const std::string& s) { return QString::fromStdString(s); }
std::string ss(const QString& s) { return s.toStdString(); }
using app::translated;

std::vector<std::string> toPaths(const QStringList& chosen) {
    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(ss(p));
    return paths;
}

// One short name per path, in order, so entry k names the image of row k.
std::vector<std::string> shortNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    for (const std::string& p : paths) names.push_back(short_name(p));
    return names;
}

// The region drawn on the view is 100 x 100 pixels when it appears.
constexpr double kRoiSide = 100;

}  // namespace

AnimTab::AnimTab(app::TabContext& ctx)
    : TabController(ctx),
      list_(ctx.widget<QListWidget>("anim_list")),
      view_(ctx.view("anim_image_view")),
      stacked_(ctx.widget<QStackedWidget>("anim_stacked_widget")),
      dirLabel_(ctx.widget<QLabel>("anim_dir_lbl")),
      nameLabel_(ctx.widget<QLabel>("anim_file_name_lbl")),
      heightLabel_(ctx.widget<QLabel>("anim_ih_lbl")),
      widthLabel_(ctx.widget<QLabel>("anim_iw_lbl")),
      countLabel_(ctx.widget<QLabel>("anim_nb_acquise_lbl")),
      durationLabel_(ctx.widget<QLabel>("anim_duree_film_lbl")),
      nbTotal_(ctx.widget<QLineEdit>("anim_nb_total_text")),
      fps_(ctx.widget<QLineEdit>("anim_fps_text")),
      scale_(ctx.widget<QLineEdit>("anim_reduc_text")),
      baseName_(ctx.widget<QLineEdit>("anim_name_text")),
      dated_(ctx.widget<QCheckBox>("anim_interp_checkbox")),
      register_(ctx.widget<QCheckBox>("anim_register_checkbox")),
      stamp_(ctx.widget<QCheckBox>("anim_stamp_checkbox")),
      crf_(ctx.widget<QSpinBox>("anim_crf_spin")),
      progress_(ctx.widget<QProgressBar>("anim_progress_bar")) {
    setUpView("anim_image_view", false, true);
    // Page 0 of the stacked widget is the image view, and page 1 is the video that `anim_play`
    // shows.
    stacked_->setCurrentIndex(0);

    // While a crop or a creation runs, nothing that would change its series, its fields or the
    // files it writes can be used; the images can still be browsed.
    job_ = makeJob("anim_job",
                   {ctx.widget("anim_img_list_open_btn"), ctx.widget("anim_add_img_btn"),
                    ctx.widget("anim_open_sel_list_btn"), ctx.widget("anim_remove_btn"), ctx.widget("anim_flip_hb_btn"),
                    ctx.widget("anim_flip_dg_btn"), ctx.widget("anim_roi_btn"), ctx.widget("anim_crop_btn"),
                    ctx.widget("anim_reset_btn"), ctx.widget("anim_create_btn"), ctx.widget("anim_play_btn"), nbTotal_,
                    fps_, scale_, baseName_, dated_, register_, stamp_, crf_},
                   progress_, "anim_stop_btn", QT_TRANSLATE_NOOP("main_wnd_UI", "Animation arrêtée"));

    // The label names the folder of the series; before any, the working folder (read from the
    // ini file at start, moved by other tabs).
    onShown("tab_anim", [this] { dirLabel_->setText(qs(listFolder())); });

    app::Guard& g = ctx.guard();
    button("anim_img_list_open_btn", "anim_img_list_open_clicked", [this] { anim_img_list_open_clicked(); });
    button("anim_add_img_btn", "anim_add_img", [this] { anim_add_img(); });
    button("anim_open_sel_list_btn", "anim_open_sel_list", [this] { anim_open_sel_list(); });
    button("anim_next_btn", "anim_next_clicked", [this] { anim_next_clicked(); });
    button("anim_prev_btn", "anim_prev_clicked", [this] { anim_prev_clicked(); });
    button("anim_remove_btn", "anim_remove_clicked", [this] { anim_remove_clicked(); });
    button("anim_flip_hb_btn", "anim_flip_hb", [this] { anim_flip_hb(); });
    button("anim_flip_dg_btn", "anim_flip_dg", [this] { anim_flip_dg(); });
    button("anim_roi_btn", "anim_roi", [this] { anim_roi(); });
    button("anim_crop_btn", "anim_crop", [this] { anim_crop(); });
    button("anim_reset_btn", "anim_reset", [this] { anim_reset(); });
    button("anim_create_btn", "anim_create", [this] { anim_create(); });
    button("anim_play_btn", "anim_play", [this] { anim_play(); });
    // Code that changes rows itself blocks these selection signals and calls the handler directly,
    // so the handler runs once per change.
    g.connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, "anim_list_sel_changed",
              [this] { anim_list_sel_changed(); });
    g.connect(nbTotal_, &QLineEdit::editingFinished, "anim_time_sample_validate",
              [this] { anim_time_sample_validate(); });
    g.connect(fps_, &QLineEdit::editingFinished, "anim_time_sample_validate", [this] { anim_time_sample_validate(); });
    // `anim_interp` filters this signal, so unticking the box after a dating that found no log
    // starts nothing.
    g.connect(dated_, &QCheckBox::stateChanged, "anim_interp", [this] { anim_interp(); });
}

// ---------------------------------------------------------------- the series

std::string AnimTab::listFolder() const {
    // Before any series is open, and for a series with no folder, the label and the jobs use the
    // shared working folder.
    const FileList& list = fileList();
    return list.folder.empty() ? ctx_.state().working_dir : list.folder;
}

void AnimTab::setWorkingDir(const std::string& dir) {
    // The working folder is state shared with the other tabs, so moving it here moves where their
    // dialogs open.
    ctx_.state().working_dir = dir;
    dirLabel_->setText(qs(dir));
}

void AnimTab::selectRow(int row) {
    // Out-of-range rows are ignored; this includes row 0 of an empty list, which leaves the view
    // as it was.
    if (row < 0 || row >= list_->count()) return;
    {
        const QSignalBlocker quiet(list_->selectionModel());
        list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    }
    // Called by hand rather than through the blocked signal, so the image is shown even when the
    // row was already current.
    anim_list_sel_changed();
}

void AnimTab::showNames(const std::vector<std::string>& names) {
    showSeriesLabels();
    {
        const QSignalBlocker quiet(list_->selectionModel());
        list_->clear();
        for (const std::string& n : names) list_->addItem(qs(n));
    }
    // Reset before selecting, so no index from the former series survives; with no names it stays
    // -1.
    current_index_ = -1;
    selectRow(0);
}

void AnimTab::anim_img_list_open_clicked() {
    stacked_->setCurrentIndex(0);
    view_->clear();
    QString filter = ctx_.state().pattern;
    const QStringList chosen = ctx_.dialogs().openFiles(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Sélectionner Images")), qs(ctx_.state().working_dir),
        app::withTiffFilter(translated(QT_TRANSLATE_NOOP("main_wnd_UI",
                                                  "Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus "
                                                  "(*_protus.png);;Fichiers clahe png (*_clahe.png);;Fichiers fits (*.fits);;Tous les "
                                                  "fichiers (*)"))),
        &filter);
    if (chosen.isEmpty()) return;  // cancelled: the series stays as it was
    // The filter is remembered only after a choice is made; a cancelled dialog leaves it
    // unchanged.
    ctx_.state().pattern = filter;
    fileList() = FileList::of_paths(toPaths(chosen));
    // The working folder moves to the new series' folder, so the next dialog opens there.
    setWorkingDir(fileList().folder);
    file_names_ = shortNames(fileList().paths);
    view_->setHistogramVisible(false);
    showNames(file_names_);
}

void AnimTab::anim_add_img() {
    QString filter = ctx_.state().pattern;  // preselected, not remembered from here
    const QStringList chosen = ctx_.dialogs().openFiles(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Sélectionner Images")), qs(ctx_.state().working_dir),
        app::withTiffFilter(translated(QT_TRANSLATE_NOOP("main_wnd_UI",
                                                  "Fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus "
                                                  "(*_protus.png);;Tous les fichiers (*)"))),
        &filter);
    if (chosen.isEmpty()) return;
    const std::vector<std::string> paths = toPaths(chosen);
    // Added to an empty series, the images make a new one in their own folder.
    if (fileList().empty()) fileList() = FileList::of_paths({});
    // Only an empty folder is set, from the first added file; files added from elsewhere keep
    // their full paths, so they can still be read.
    if (fileList().folder.empty()) fileList().folder = get_dirpath(paths.front());
    {
        const QSignalBlocker quiet(list_->selectionModel());
        for (const std::string& p : paths) {
            fileList().paths.push_back(p);
            file_names_.push_back(short_name(p));
            list_->addItem(qs(short_name(p)));
        }
    }
    showSeriesLabels();
    if (current_index_ < 0) selectRow(0);  // nothing was in view: the first image comes
}

void AnimTab::anim_open_sel_list() {
    const QString chosen = ctx_.dialogs().openFile(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Ouvrir une liste de fichier")),
        qs(ctx_.state().working_dir), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers liste (t*_sel.txt)")));
    if (chosen.isEmpty()) return;
    const std::string listFile = ss(chosen);
    const std::string folder = get_dirpath(listFile);
    // The working folder moves to the list's folder even when the list turns out to be empty.
    setWorkingDir(folder);
    const std::vector<std::string> names = read_selection_list(listFile);
    if (names.empty()) return;  // an empty list leaves the series as it was
    fileList() = FileList::in_folder(folder, names);
    // The names are kept as the list gives them, and they become the rows' texts.
    file_names_ = names;
    showNames(file_names_);
}

bool AnimTab::display_anim_image_png(const std::string& file_name) {
    // Other images load through the view itself; FITS files are read here, and a read error is
    // printed and gives false.
    if (!anim_is_fits(file_name)) return view_->showImageFile(file_name);
    try {
        view_->setImage(anim_read(file_name), false, true);  // upright, as the frames will be
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    return true;
}

void AnimTab::anim_list_sel_changed() {
    // The index follows the list's row, and the page returns to the image view whatever row is
    // chosen.
    current_index_ = list_->currentRow();
    stacked_->setCurrentIndex(0);
    if (current_index_ < 0 || current_index_ >= list_->count()) return;
    nameLabel_->setText(list_->item(current_index_)->text());
    // The list and the paths may differ in length, so an image is shown only for a row that has a
    // path.
    if (current_index_ < static_cast<int>(fileList().size()))
        display_anim_image_png(fileList().paths[static_cast<std::size_t>(current_index_)]);
}

void AnimTab::anim_next_clicked() {
    // Next and previous stop at the ends of the list; they do not wrap around.
    if (current_index_ + 1 < list_->count()) selectRow(current_index_ + 1);
}

void AnimTab::anim_prev_clicked() {
    if (current_index_ > 0) selectRow(current_index_ - 1);
}

void AnimTab::anim_remove_clicked() {
    const int i = current_index_;
    if (i < 0 || i >= list_->count()) return;
    {
        const QSignalBlocker quiet(list_->selectionModel());
        delete list_->takeItem(i);
    }
    auto& paths = fileList().paths;
    if (i < static_cast<int>(paths.size())) paths.erase(paths.begin() + i);
    if (i < static_cast<int>(file_names_.size())) file_names_.erase(file_names_.begin() + i);
    showSeriesLabels();
    view_->clear();
    // The next image moves into the removed row, or the one before it when the last row went: with
    // 5 rows, removing row 4 leaves 4 rows and shows row 3; removing the only row leaves -1.
    current_index_ = std::min(i, list_->count() - 1);
    if (current_index_ < 0) {
        nameLabel_->clear();
        return;
    }
    selectRow(current_index_);
}

void AnimTab::flip(bool topBottom) {
    const int i = current_index_;
    // Nothing is flipped with no image in view; the file itself is rewritten, and the view shows
    // the matrix the flip returns.
    if (i < 0 || i >= static_cast<int>(fileList().size())) return;
    // Written over the file through a temporary file, depth and planes as stored.
    const cv::Mat flipped = flip_image_file(fileList().paths[static_cast<std::size_t>(i)],
                                            topBottom ? FlipAxis::TopBottom : FlipAxis::LeftRight);
    view_->setImage(flipped, true, true);
}

void AnimTab::anim_flip_hb() { flip(true); }

void AnimTab::anim_flip_dg() { flip(false); }

// ---------------------------------------------------------------- region and crop

RectRoi* AnimTab::region() const {
    RectRoi* r = ctx_.state().myROI;
    // The region pointer is state shared with other tabs, so it counts as this tab's region only
    // while this view holds it.
    return r && view_->holdsItem(r) ? r : nullptr;
}

void AnimTab::removeRegion() {
    if (RectRoi* r = region()) {
        view_->removeItem(r);
        // The shared pointer is cleared with the item, so no tab keeps a pointer to the removed
        // rectangle.
        ctx_.state().myROI = nullptr;
    }
}

void AnimTab::anim_roi() {
    // The button toggles: a second press removes the region.
    if (region()) {
        removeRegion();
        return;
    }
    if (!view_->hasImage()) return;
    const cv::Mat& img = view_->image();
    // The region is centred on the image: on an 800 x 600 image it spans (350, 250) to (450, 350).
    const QRectF r(img.cols / 2.0 - kRoiSide / 2, img.rows / 2.0 - kRoiSide / 2, kRoiSide, kRoiSide);
    ctx_.state().myROI = view_->addRectRoi(r, true, true);
}

std::vector<std::string> AnimTab::datingFiles() const {
    std::vector<std::string> out;
    for (const std::string& p : fileList().paths) {
        const auto it = croppedFrom_.find(p);
        // A cropped copy is dated by the file it was cut from, so timing still finds the
        // original's date.
        out.push_back(it == croppedFrom_.end() ? p : it->second);
    }
    return out;
}

void AnimTab::anim_crop() {
    if (job_->isRunning() || fileList().empty()) return;
    // The backup is taken on every press, even when no region is drawn, so Reset returns to the
    // series as it was at the last press.
    file_list_bak_ = fileList();
    file_names_bak_ = file_names_;
    RectRoi* r = region();
    if (!r) {
        // With no region there is nothing to cut, and the press only validates the timing.
        anim_time_sample_validate();
        return;
    }
    const QRectF rect = r->rect();
    const cv::Rect roi = roi_pixels(rect.x(), rect.y(), rect.width(), rect.height());
    const std::vector<std::string> files = fileList().paths;
    const std::vector<std::string> dating = datingFiles();
    const std::string folder = listFolder();
    auto crop = std::make_shared<AnimCrop>();
    // The worker gets copies of the paths, region and folder and writes into a shared result, so
    // it touches no state of the tab while it runs.
    job_->start(
        QStringLiteral("anim_crop"),
        [files, dating, roi, folder, crop](app::JobContext& job) {
            *crop = anim_crop_files(files, roi, folder, dating, job.progress(), job.stop());
        },
        [this, crop, folder] {
            // Each new file is mapped to its source, so datings and later crops still reach the
            // original.
            for (std::size_t i = 0; i < crop->files.size(); ++i) croppedFrom_[crop->files[i]] = crop->sources[i];
            fileList() = FileList{folder, crop->files};
            removeRegion();
            showNames(crop->names);
            view_->autoRange();
            anim_time_sample_validate();
        });
}

void AnimTab::anim_reset() {
    // Only the series from before the last crop press is kept, so Reset goes back one step; the
    // cropped-file sources stay mapped.
    if (!file_list_bak_ || job_->isRunning()) return;  // nothing remembered before the first crop step
    fileList() = *file_list_bak_;
    stacked_->setCurrentIndex(0);
    showNames(file_names_bak_);
    view_->autoRange();
}

// ---------------------------------------------------------------- timing and creation

void AnimTab::followOrder(const std::vector<std::string>& before, const std::vector<std::string>& after) {
    // from[k]: the former row of the image now at row k.
    std::vector<int> from;
    // Marking used rows maps repeated paths to different former rows: with `before` a, b, c and
    // `after` c, a, b, `from` is 2, 0, 1.
    std::vector<bool> used(before.size(), false);
    for (const std::string& p : after) {
        int k = 0;
        while (k < static_cast<int>(before.size()) && (used[k] || before[k] != p)) ++k;
        if (k == static_cast<int>(before.size())) return;  // not a reordering of the list
        used[k] = true;
        from.push_back(k);
    }
    // Rows are relabelled only when the list has exactly one row per former path.
    if (list_->count() != static_cast<int>(before.size())) return;
    std::vector<QString> texts;
    for (int k : from) texts.push_back(list_->item(k)->text());
    if (file_names_.size() == before.size()) {
        std::vector<std::string> names;
        for (int k : from) names.push_back(file_names_[static_cast<std::size_t>(k)]);
        file_names_ = std::move(names);
    }
    const int shown = current_index_;
    const QSignalBlocker quiet(list_->selectionModel());
    // The existing items are relabelled in place with signals blocked, so no selection handler
    // runs and the image in view is not reloaded.
    for (std::size_t k = 0; k < texts.size(); ++k) list_->item(static_cast<int>(k))->setText(texts[k]);
    // The image in view keeps its row selected.
    const auto at = std::find(from.begin(), from.end(), shown);
    // In the example above, the image shown from former row 0 now sits at row 1 and stays
    // selected.
    if (at != from.end()) {
        current_index_ = static_cast<int>(at - from.begin());
        list_->setCurrentRow(current_index_, QItemSelectionModel::ClearAndSelect);
    }
}

void AnimTab::anim_time_sample_validate() {
    stacked_->setCurrentIndex(0);
    // Cleared on each run and set again only when this dating finds no log, so a later tick of the
    // box dates anew.
    flag_nologtxt_ = false;
    if (fileList().empty()) return;  // no series: nothing to validate
    const std::vector<std::string> before = fileList().paths;
    const AnimFields fields{ss(nbTotal_->text()), ss(fps_->text()), dated_->isChecked()};
    timing_ = pel::anim_time_sample_validate(before, fields, datingFiles());
    // The fields are given back in the form the timing used, so they show what the creation will
    // use.
    nbTotal_->setText(qs(timing_.nbTotalText));
    fps_->setText(qs(timing_.fpsText));
    if (timing_.width > 0) {
        heightLabel_->setText(QString::number(timing_.height));
        widthLabel_->setText(QString::number(timing_.width));
    }
    countLabel_->setText(QString::number(timing_.n));
    durationLabel_->setText(qs(film_length_text(timing_.filmLength)));
    if (timing_.dated && timing_.files != before) {
        // The series is sorted by date for good: the paths, the names and the row texts all follow
        // the new order.
        fileList().paths = timing_.files;  // the series in time order, for good
        followOrder(before, timing_.files);
    }
    if (timing_.noLog) {
        flag_nologtxt_ = true;
        const QSignalBlocker quiet(dated_);  // unticking it is no new request
        dated_->setChecked(false);
    }
    flag_stop_ = false;
}

void AnimTab::showSeriesLabels() {
    // The size labels come from the first image alone; when it cannot be read, they stay blank.
    countLabel_->setText(QString::number(fileList().size()));
    heightLabel_->clear();
    widthLabel_->clear();
    if (fileList().empty()) return;
    try {
        const cv::Size size = anim_image_size(fileList().paths.front());
        heightLabel_->setText(QString::number(size.height));
        widthLabel_->setText(QString::number(size.width));
    } catch (const IoError&) {
        // The creation says why it cannot read the image.
    }
}

void AnimTab::anim_interp() {
    // The box unticked after a failed dating starts nothing; ticked again, it dates anew.
    if (!flag_nologtxt_ || dated_->isChecked()) anim_time_sample_validate();
}

void AnimTab::anim_create() {
    // Validation runs first, so the timing matches the current fields and order; an empty or
    // unready series stops here.
    if (job_->isRunning()) return;
    anim_time_sample_validate();
    if (fileList().empty() || !timing_.ready()) return;
    const std::string name = ss(baseName_->text());
    if (const std::string fault = anim_base_name_fault(name); !fault.empty()) {
        print(fault);
        return;
    }
    // Asked once, here: Yes goes on with the creation.
    if (timing_.askLarge) {
        const auto answer = ctx_.dialogs().message(ctx_.window(), QMessageBox::Question, qs(kAnimLargeTitle),
                                                   translated(QT_TRANSLATE_NOOP("main_wnd_UI", kAnimLargeQuestion)),
                                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Anything but Yes stops the creation and leaves the stop flag set until the next
        // validation.
        flag_stop_ = answer != QMessageBox::Yes;
        if (flag_stop_) return;
    }
    std::string scaleText = ss(scale_->text());
    AnimOptions options;
    options.scale = anim_parse_scale(scaleText);
    // The scale text is written back as the parser left it.
    scale_->setText(qs(scaleText));
    options.workingDir = listFolder();
    options.baseName = name;
    options.registration = register_->isChecked();
    options.stamp = stamp_->isChecked();
    options.crf = crf_->value();
    if (RectRoi* r = region()) {
        const QRectF rect = r->rect();
        options.roi = roi_pixels(rect.x(), rect.y(), rect.width(), rect.height());
        // The region is taken into the options and then removed from the view, so it is used by
        // one creation only.
        removeRegion();
    }
    // The worker gets a copy of the timing, so validations made after the job starts cannot change
    // it.
    const AnimTiming timing = timing_;
    auto result = std::make_shared<AnimResult>();
    job_->start(
        QStringLiteral("anim_create"),
        [timing, options, result](app::JobContext& job) {
            // A stop leaves nothing of the videos under their names; the job prints its stop line.
            *result = pel::anim_create(timing, options, job.progress(), job.stop());
        },
        [this, result] {
            // Only a finished creation keeps the video names and starts the player; a stop or a
            // failure leaves the former video in place.
            if (result->status != AnimResult::Status::Done) return;  // its reason was printed
            anim_file_name_ = result->mp4;
            anim_file_name_gif_ = result->gif;
            anim_play();
        });
}

// Null until a player exists and has been given a video.
VideoPlayer* AnimTab::videoPlayer() const { return player_ && !player_->source().isEmpty() ? player_.get() : nullptr; }

QWidget* AnimTab::videoWidget() {
    // The player is made from the plugin on first use and then reused; its surface goes first in
    // the frame's box layout, with stretch 1, or at the end of any other layout.
    if (player_) return player_->surface();
    // The video above the play button, in the frame the form keeps for it.
    auto* frame = ctx_.widget<QFrame>("anim_video_frame");
    player_.reset(load_plugin<VideoPlayerMaker>(QString::fromLatin1(kPlayerPlugin))->make(frame));
    QWidget* video = player_->surface();
    video->setObjectName(QStringLiteral("anim_video_player"));
    video->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    if (auto* box = qobject_cast<QBoxLayout*>(frame->layout()))
        box->insertWidget(0, video, 1);
    else
        frame->layout()->addWidget(video);
    // Setups registered before the player existed are applied to the new surface here.
    for (const auto& setup : surfaceSetups_) setup(video);
    return video;
}

void AnimTab::onVideoSurface(std::function<void(QWidget*)> setup) {
    // With a surface already present, the setup runs at once; it is also kept for a surface made
    // later.
    if (player_) setup(player_->surface());
    surfaceSetups_.push_back(std::move(setup));
}

void AnimTab::anim_play() {
    // Nothing plays before a creation has succeeded.
    if (anim_file_name_.empty()) return;
    videoWidget();
    stacked_->setCurrentIndex(1);
    player_->play(qs(anim_file_name_));
}

}  // namespace pel::anim
