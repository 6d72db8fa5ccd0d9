#include "magnet/magnet_tab.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <memory>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/file_names.h"
#include "magnet/magnet_messages.h"
#include "core/image_io.h"
#include "core/print.h"
#include "magnet/magnet_run.h"
#include "widgets/image_view.h"

namespace pel::magnet {

namespace {

// The open dialog's title and filter are the same in both languages.
const char* const kOpenTitle = "Sélectionner fichier polarisation";
const char* const kOpenFilter = "Fichiers fits (*.fits)";

QString qs(const std::string& s) { return QString::fromStdString(s); }
using app::translated;

const char* const kClipCaption = QT_TRANSLATE_NOOP("main_wnd_UI", "Saturation de la couleur (vide : 99,5 % du disque)");
const char* const kClipTip = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Champ affiché en pleine couleur dans mag_s_color.png, dans les unités de mag_s.fits");

}  // namespace

MagnetTab::MagnetTab(app::TabContext& ctx)
    : TabController(ctx),
      droiteList_(ctx.widget<QListWidget>("mag_droite_list")),
      gaucheList_(ctx.widget<QListWidget>("mag_gauche_list")),
      resultsList_(ctx.widget<QListWidget>("mag_results_list")),
      view_(ctx.view("mag_img_view")),
      progress_(nullptr) {
    setUpView("mag_img_view", true, false);
    setObjectName(QStringLiteral("mag_tab"));
    auto* goButton = ctx.widget<QPushButton>("mag_go_btn");

    // The bar and its Stop button sit under the compute button while a run reads its scans.
    progress_ = app::addProgressBar(goButton, "mag_progress_bar", false);

    // The level of full colour of the colour magnetogram, under the bar.
    auto* clipCaption = new QLabel(translated(kClipCaption), goButton->parentWidget());
    clipCaption->setObjectName(QStringLiteral("mag_clip_lbl"));
    clipCaption->setWordWrap(true);
    clipText_ = new QLineEdit(goButton->parentWidget());
    clipText_->setObjectName(QStringLiteral("mag_clip_text"));
    clipText_->setToolTip(translated(kClipTip));
    if (auto* box = qobject_cast<QBoxLayout*>(goButton->parentWidget()->layout())) {
        box->insertWidget(box->indexOf(progress_) + 1, clipCaption);
        box->insertWidget(box->indexOf(clipCaption) + 1, clipText_);
    }
    // While a run goes, its lists, level and the folder it writes to stay as they are; the scans
    // and the earlier results can still be looked at.
    job_ = makeJob("mag_job", {ctx.widget("mag_droite_open_btn"), ctx.widget("mag_gauche_open_btn"), goButton, clipText_},
                   progress_, "mag_stop_btn", QT_TRANSLATE_NOOP("main_wnd_UI", "Magnétogramme arrêté"));

    app::Guard& g = ctx.guard();
    g.connect(ctx.widget<QPushButton>("mag_droite_open_btn"), &QPushButton::clicked, "mag_droite_open",
              [this] { mag_droite_open(); });
    g.connect(ctx.widget<QPushButton>("mag_gauche_open_btn"), &QPushButton::clicked, "mag_gauche_open",
              [this] { mag_gauche_open(); });
    g.connect(goButton, &QPushButton::clicked, "mag_go", [this] { mag_go(); });
    g.connect(droiteList_, &QListWidget::itemSelectionChanged, "mag_droite_list_sel_changed",
              [this] { mag_droite_list_sel_changed(); });
    g.connect(gaucheList_, &QListWidget::itemSelectionChanged, "mag_gauche_list_sel_changed",
              [this] { mag_gauche_list_sel_changed(); });
    g.connect(resultsList_, &QListWidget::itemSelectionChanged, "mag_results_list_sel_changed",
              [this] { mag_results_list_sel_changed(); });
    g.connect(clipText_, &QLineEdit::editingFinished, "mag_clip_changed", [this] { mag_clip_changed(); });
}

// ---------------------------------------------------------------- opening

void MagnetTab::mag_droite_open() {
    polar_ = "droite";
    mag_open();
}

void MagnetTab::mag_gauche_open() {
    polar_ = "gauche";
    mag_open();
}

void MagnetTab::mag_open() {
    const QStringList chosen = ctx_.dialogs().openFiles(ctx_.window(), QString::fromUtf8(kOpenTitle),
                                                        qs(ctx_.state().working_dir), QString::fromLatin1(kOpenFilter));
    if (chosen.isEmpty()) return;  // cancelled: both lists stay as they were
    std::vector<std::string> paths;
    for (const QString& p : chosen) paths.push_back(p.toStdString());
    FileList files = FileList::of_paths(std::move(paths));
    ctx_.state().working_dir = files.folder;
    resultsFolder_ = files.folder;

    const bool right = polar_ == "droite";
    QListWidget* list = right ? droiteList_ : gaucheList_;
    (right ? droite_ : gauche_) = std::move(files);
    const QSignalBlocker quiet(list);  // emptying the list shows nothing
    list->clear();
    for (const std::string& name : (right ? droite_ : gauche_).names()) list->addItem(qs(name));
}

// ---------------------------------------------------------------- showing

bool MagnetTab::mag_display_fits(const std::string& file_name) {
    cv::Mat image;
    try {
        image = read_fits_image(file_name).image;
    } catch (const IoError& e) {
        print(e.what());
        return false;
    }
    view_->setImage(image, false, true);
    return true;
}

void MagnetTab::showInput(QListWidget* list, const FileList& files) {
    const int row = list->currentRow();
    if (row < 0 || row >= static_cast<int>(files.size())) return;
    mag_display_fits(files.paths[static_cast<std::size_t>(row)]);
}

void MagnetTab::mag_droite_list_sel_changed() { showInput(droiteList_, droite_); }

void MagnetTab::mag_gauche_list_sel_changed() { showInput(gaucheList_, gauche_); }

void MagnetTab::mag_results_list_sel_changed() {
    const int row = resultsList_->currentRow();
    if (row < 0 || row >= static_cast<int>(file_results_.size())) return;
    cv::Mat image;
    try {
        image = read_image(file_results_[static_cast<std::size_t>(row)]);  // 16 bits kept
    } catch (const IoError& e) {
        print(e.what());
        return;
    }
    // The magnetogram is levelled on the disk, symmetric about no field (32767): the black sky
    // (0) would otherwise squeeze the disk into one grey.
    if (image.channels() == 3) {
        cv::cvtColor(image, image, cv::COLOR_BGR2RGB);  // the colour magnetogram, as drawn
        view_->setImage(image, false, true);
        return;
    }
    const double level = short_name(file_results_[static_cast<std::size_t>(row)]) == kResultPng[0] ? field_level(image) : 0;
    if (level > 0) {
        view_->setImage(image, false, false);
        view_->setLevels(kSignedShift - level, kSignedShift + level);
    } else {
        view_->setImage(image, false, true);
    }
}

// ---------------------------------------------------------------- the run

void MagnetTab::mag_go() {
    if (job_->isRunning()) return;
    if (droite_.empty() || gauche_.empty()) {
        print(pel::tr(kNoPolarisation));
        return;
    }
    const auto clip = typedClip();
    if (!clip) return;
    // The run works on copies of the lists; its bar, lines and results come back here.
    auto run = std::make_shared<MagnetRun>();
    job_->start(
        QStringLiteral("mag_go"),
        [droite = droite_, gauche = gauche_, out = resultsFolder_, run, spare = buffers_, clip = *clip](app::JobContext& job) {
            *run = run_magnet(droite, gauche, out, job.progress(), job.stop(), spare.get(), clip);
        },
        [this, run] { showResults(*run); });
}

void MagnetTab::showResults(const MagnetRun& run) {
    racine_droite_ = run.racine_droite;
    racine_gauche_ = run.racine_gauche;
    // Names or computation failed (the reason printed): the results stay as they were.
    if (!run.ok) return;
    view_->setImage(run.signal, false, true);
    {
        const QSignalBlocker quiet(resultsList_);
        resultsList_->clear();
    }
    file_results_ = run.file_results;
    for (const std::string& name : run.result_names) resultsList_->addItem(qs(name));
    showClip(run.clip);
    resultsList_->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);  // shows the magnetogram
}

// ---------------------------------------------------------------- the colour level

std::optional<std::optional<double>> MagnetTab::typedClip() const {
    const std::string text = clipText_->text().toStdString();
    const auto clip = parse_clip(text);
    if (!clip) print(pel::tr(kMsgClipInvalid), "\"" + text.substr(0, 64) + "\"");
    return clip;
}

void MagnetTab::showClip(double level) {
    // The level a default gave stands in the empty field, so that it can be typed over.
    clipText_->setPlaceholderText(qs(clip_text(level)));
}

void MagnetTab::mag_clip_changed() {
    if (job_->isRunning() || file_results_.size() != kResultPng.size()) return;
    const auto clip = typedClip();
    if (!clip) return;
    auto level = std::make_shared<std::optional<double>>();
    job_->start(
        QStringLiteral("mag_clip_changed"),
        [dir = get_dirpath(file_results_[0]), chosen = clip->value_or(0), level](app::JobContext&) {
            try {
                *level = recolour(dir, chosen);
            } catch (const IoError& e) {
                print(e.what());  // mag_s.fits gone or unreadable, or the picture not writable
            }
        },
        [this, level] {
            if (!*level) return;  // the line printed; the picture stays as it was
            showClip(**level);
            // The colour picture shown anew, as drawn now.
            resultsList_->setCurrentRow(-1, QItemSelectionModel::Clear);
            resultsList_->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
        });
}

}  // namespace pel::magnet
