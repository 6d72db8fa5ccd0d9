#include "select/select_tab.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <opencv2/core.hpp>

#include "core/errors.h"
#include "core/file_list.h"
#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/selection_list.h"
#include "select/quality.h"
#include "select/select_list.h"
#include "widgets/image_view.h"

namespace pel::select {

namespace {

using app::translated;
QString qs(const std::string& s) { return QString::fromStdString(s); }

// The progress dialog shows itself only when the indices take longer than this: a handful of
// scans is measured before a window could even be read.
constexpr int kProgressDelayMs = 400;
// How long the status bar names a saved selection list.
constexpr int kSavedMessageMs = 6000;

}  // namespace

const std::vector<QString>& SelectTab::patterns() {
    static const std::vector<QString> items{"*_disk.png", "*_clahe.png", "*_protus.png", "*_cont.png",
                                            "*_raw.png",  "*.png",       "*.tif"};
    return items;
}

SelectTab::SelectTab(app::TabContext& ctx)
    : TabController(ctx),
      openDirBtn_(ctx.widget<QPushButton>("select_open_dir_btn")),
      patternCombo_(ctx.widget<QComboBox>("select_pattern_combo")),
      dirLbl_(ctx.widget<QLabel>("select_dir_lbl")),
      filesList_(ctx.widget<QListWidget>("select_list_files")),
      selList_(ctx.widget<QListWidget>("select_files_sel_list")),
      refView_(ctx.view("select_image_view_ref")),
      view_(ctx.view("select_image_view")),
      refLbl_(ctx.widget<QLabel>("select_file_lbl")),
      curLbl_(ctx.widget<QLabel>("select_filesel_lbl")) {
    setUpView("select_image_view_ref", false, false);
    setUpView("select_image_view", false, false);
    app::Guard& g = ctx.guard();
    // While the indices are computed, nothing that lists, reorders or edits the scans can be
    // used; the two views keep working.
    std::vector<QWidget*> inputs{patternCombo_, filesList_, selList_};
    for (QPushButton* b : ctx.window()->findChildren<QPushButton*>())
        if (b->objectName().startsWith(QLatin1String("select_"))) inputs.push_back(b);
    job_ = makeJob("select_job", std::move(inputs), nullptr, nullptr,
                   QT_TRANSLATE_NOOP("main_wnd_UI", "Calcul des indices de qualité interrompu"));
    button("select_open_dir_btn", "select_open_dir_clicked", [this] { select_open_dir_clicked(); });
    button("select_ref_btn", "select_ref_clicked", [this] { select_ref_clicked(); });
    button("select_log_btn", "select_log_clicked", [this] { select_log_clicked(); });
    button("select_next_btn", "select_next_clicked", [this] { select_next_clicked(); });
    button("select_prev_btn", "select_prev_dir_clicked", [this] { select_prev_dir_clicked(); });
    button("select_remove_btn", "select_remove_clicked", [this] { select_remove_clicked(); });
    button("select_order_files_byiqm_btn", "sort_files_IQ", [this] { sort_files_IQ(); });
    button("select_order_files_byname_btn", "sort_files_name", [this] { sort_files_name(); });
    button("select_new_base_list", "select_new_base", [this] { select_new_base(); });
    button("select_open_sel_list_btn", "select_open_list", [this] { select_open_list(); });
    button("select_saveas_sel_list_btn", "select_save_list", [this] { select_save_list(); });
    button("select_clear_sel_btn", "select_clear_sel", [this] { select_clear_sel(); });
    button("select_flip_hb_btn", "select_flip_hb", [this] { select_flip_hb(); });
    button("select_flip_dg_btn", "select_flip_dg", [this] { select_flip_dg(); });
    g.connect(filesList_, &QListWidget::itemClicked, "select_file_item_clicked",
              [this] { select_file_item_clicked(); });
    // The clicked item is read while the signal runs, before any other event can change the list.
    QObject::connect(selList_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        ctx_.guard().run("select_selfile_item_clicked", [this, item] { select_selfile_item_clicked(item); });
    });

    // Connected before the items go in: the first item runs the handler once, which only takes
    // the pattern (the working directory is read after the tabs are made).
    g.connect(patternCombo_, &QComboBox::currentIndexChanged, "select_pattern_clicked",
              [this] { select_pattern_clicked(); });
    patternCombo_->clear();
    for (const QString& p : patterns()) patternCombo_->addItem(p);
    patternCombo_->setCurrentIndex(0);

    // The views keep to each other from the start, and both show the disk the same way up.
    refView_->setXLink(view_);
    refView_->setYLink(view_);

    // The label names the folder that a change of pattern lists, once the tab is shown.
    if (auto* tabs = ctx.window()->findChild<QTabWidget*>("tab_main")) {
        QWidget* page = ctx.window()->findChild<QWidget*>("tab_select");
        QObject::connect(tabs, &QTabWidget::currentChanged, this, [this, tabs, page](int index) {
            if (page && tabs->widget(index) == page) dirLbl_->setText(qs(listFolder()));
        });
    }
}

// ---------------------------------------------------------------- helpers

std::string SelectTab::listFolder() const {
    return state_.folder().empty() ? ctx_.state().working_dir : state_.folder();
}

void SelectTab::setWorkingDir(const std::string& dir) {
    ctx_.state().working_dir = dir;
    dirLbl_->setText(qs(dir));
}

void SelectTab::display_select_image_png(const std::string& name, int viewport) {
    ImageView* view = viewport == 0 ? refView_ : view_;
    if (name.empty()) {
        view->clear();
        return;
    }
    const std::string path = state_.path(name);
    cv::Mat image;
    try {
        if (get_extension(path) == "fits") {
            // Shown as stored, first row at the top, like the program's own FITS results.
            cv::flip(read_fits_image(path).image, image, 0);
        } else {
            image = read_image(path);
        }
        view->setImage(image, false, true);
    } catch (const std::exception& e) {
        // A scan that went missing or cannot be shown: an empty view rather than another
        // scan's picture under its name.
        pel::print(e.what());
        view->clear();
    }
}

void SelectTab::showReference() {
    display_select_image_png(state_.referenceName(), 0);
    refLbl_->setText(qs(state_.label(state_.reference())));
}

void SelectTab::showCurrent() {
    display_select_image_png(state_.currentName(), 1);
    curLbl_->setText(qs(state_.label(state_.current())));
    markCurrentRow();
}

void SelectTab::markCurrentRow() {
    const int row = state_.current();
    if (row < 0 || row >= filesList_->count()) {
        filesList_->setCurrentRow(-1);
        return;
    }
    filesList_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    filesList_->scrollToItem(filesList_->item(row));
}

void SelectTab::clearList() {
    state_.clearList();
    filesList_->clear();
}

void SelectTab::rebuild(const std::string& folder, std::vector<std::string> names) {
    const std::vector<std::string> paths = FileList::in_folder(folder, names).paths;
    const int total = static_cast<int>(paths.size());

    // Shown only when the indices take a while; its cancel stops the job between images.
    const QString text = translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Calcul des indices de qualité"));
    auto* progress = new QProgressDialog(text,
                                         // "Annuler" alone is the processing tab's undo.
                                         QCoreApplication::translate("main_wnd_UI", "Annuler", "stop a running computation"),
                                         0, total, ctx_.window());
    progress->setWindowTitle(translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Indices de qualité")));
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(kProgressDelayMs);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setValue(0);
    QPointer<QStatusBar> bar = ctx_.statusBar();
    const QString what = translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Indices de qualité"));
    connect(progress, &QProgressDialog::canceled, job_, &app::TabJob::stop);
    const auto shown = connect(job_, &app::TabJob::valueChanged, progress, [progress, bar, text, what, total](int done) {
        const QString count = QStringLiteral("%1 / %2").arg(done).arg(total);
        progress->setLabelText(text + " " + count);
        progress->setValue(done);
        if (bar) bar->showMessage(what + " " + count);
    });
    connect(job_, &app::TabJob::finished, progress, [progress, bar, shown] {
        disconnect(shown);
        if (bar) bar->clearMessage();
        progress->hide();
        progress->deleteLater();
    }, Qt::SingleShotConnection);

    auto indices = std::make_shared<std::vector<double>>();
    const bool started = job_->start(
        QStringLiteral("refresh_select_list"),
        [paths, indices](app::JobContext& job) {
            *indices = compute_quality_indices(paths, job.progress(), job.stop());
        },
        [this, folder, names = std::move(names), indices]() mutable {
            showList(folder, std::move(names), std::move(*indices));
        });
    if (!started) progress->deleteLater();
}

void SelectTab::showList(const std::string& folder, std::vector<std::string> names, std::vector<double> indices) {
    state_.setList(folder, std::move(names), std::move(indices));
    filesList_->clear();
    for (const auto& n : state_.names()) filesList_->addItem(qs(n));
    showReference();
    showCurrent();
    refView_->setXLink(view_);
    refView_->setYLink(view_);
}

void SelectTab::listDirectory(const std::string& dir, const QString& pattern) {
    if (dir.empty()) return;  // no directory chosen yet
    std::vector<std::string> names;
    try {
        names = list_images(dir, pattern.toStdString());
    } catch (const IoError&) {
        return;  // a folder that went away: nothing to list
    }
    if (names.empty()) state_.setList(dir, {}, {});
    else rebuild(dir, std::move(names));
}

// ---------------------------------------------------------------- listing

void SelectTab::select_open_dir_clicked() {
    clearList();
    selList_->clear();
    state_.startSelection();
    const QString dir = ctx_.dialogs().existingDirectory(
        ctx_.window(), translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Sélection répertoire")), qs(ctx_.state().working_dir));
    if (dir.isEmpty()) return;
    setWorkingDir(dir.toStdString());
    listDirectory(dir.toStdString(), patternCombo_->currentText());
}

void SelectTab::select_pattern_clicked() {
    select_pattern_ = patternCombo_->currentText();
    clearList();
    selList_->clear();
    state_.clearSelection();
    listDirectory(listFolder(), select_pattern_);
}

void SelectTab::sort_files_name() {
    // The picked names stay: they are the user's work and still name files of the folder.
    clearList();
    listDirectory(listFolder(), select_pattern_);
}

void SelectTab::sort_files_IQ() {
    if (!state_.sortByQuality()) return;
    filesList_->clear();
    for (const auto& n : state_.names()) filesList_->addItem(qs(n));
    showReference();
    showCurrent();
}

// ---------------------------------------------------------------- moving through the list

void SelectTab::select_next_clicked() {
    if (state_.next()) showCurrent();
}

void SelectTab::select_prev_dir_clicked() {
    if (state_.previous()) showCurrent();
}

void SelectTab::select_file_item_clicked() {
    if (state_.choose(filesList_->currentRow())) showCurrent();
}

void SelectTab::select_selfile_item_clicked(QListWidgetItem* item) {
    if (item && state_.chooseName(item->text().toStdString())) showCurrent();
}

void SelectTab::select_ref_clicked() {
    if (state_.setReference()) showReference();
}

// ---------------------------------------------------------------- the list and the selection

void SelectTab::select_log_clicked() {
    if (state_.addToSelection()) selList_->addItem(qs(state_.selection().back()));
}

void SelectTab::select_remove_clicked() {
    if (state_.empty()) return;
    const int row = state_.current();
    const bool wasReference = row == state_.reference();
    state_.removeCurrent();
    delete filesList_->takeItem(row);
    if (wasReference) showReference();
    showCurrent();
}

void SelectTab::select_new_base() {
    if (state_.selection().empty()) return;
    // Stopped while measuring, the list shown stays as it was.
    rebuild(state_.selectionFolder(), state_.selection());
}

void SelectTab::select_open_list() {
    clearList();
    const QString file = ctx_.dialogs().openFile(ctx_.window(),
                                                 translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Ouvrir une liste de fichier")),
                                                 qs(ctx_.state().working_dir),
                                                 translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers liste (t*_sel.txt)")));
    if (file.isEmpty()) return;
    const std::string path = file.toStdString();
    const std::string folder = get_dirpath(path);
    setWorkingDir(folder);
    std::vector<std::string> names = read_selection_list(path);
    if (names.empty()) state_.setList(folder, {}, {});
    else rebuild(folder, std::move(names));
}

void SelectTab::select_save_list() {
    // Beside the images it names, which is where a list is read from.
    const std::string dir = state_.selectionFolder().empty() ? ctx_.state().working_dir : state_.selectionFolder();
    if (dir.empty()) return;  // no folder to write into yet
    const std::string written = save_selection_list(dir, state_.selection());
    if (QStatusBar* bar = ctx_.statusBar()) bar->showMessage(qs(short_name(written)), kSavedMessageMs);
}

void SelectTab::select_clear_sel() {
    state_.clearSelection();
    selList_->clear();
}

// ---------------------------------------------------------------- flips

void SelectTab::flip(FlipAxis axis) {
    if (state_.empty()) return;
    const std::string path = state_.path(state_.currentName());
    const cv::Mat flipped = flip_image_file(path, axis);
    view_->setImage(flipped, false, true);
    if (state_.reference() == state_.current()) refView_->setImage(flipped, false, true);
    pel::print(path + pel::tr(QT_TRANSLATE_NOOP("main_wnd_UI", " enregistré")));
}

void SelectTab::select_flip_hb() { flip(FlipAxis::TopBottom); }

void SelectTab::select_flip_dg() { flip(FlipAxis::LeftRight); }

}  // namespace pel::select
