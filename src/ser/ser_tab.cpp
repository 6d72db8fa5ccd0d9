#include "ser/ser_tab.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <opencv2/core.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/stop.h"
#include "ser/ser_recording.h"
#include "widgets/image_view.h"
#include "widgets/key_stepping.h"
#include "widgets/plot_widget.h"
#include "widgets/view_items.h"

namespace pel::ser {

namespace {

constexpr const char* kOpenFailed = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur ouverture fichier : ");
constexpr const char* kRawNotFound = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non trouvé : ");
constexpr const char* kSaveTitle = QT_TRANSLATE_NOOP("main_wnd_UI", "Sauver fichier ser");
constexpr const char* kSaveFilter = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers ser (*.ser)");
constexpr const char* kNoRecording = QT_TRANSLATE_NOOP("main_wnd_UI", "Aucun fichier SER ouvert");
constexpr const char* kWriteFailed = QT_TRANSLATE_NOOP("main_wnd_UI", "Erreur écriture fichier :");

// Every field numbers the frames from 1, as `pelorin-cli ser trim` and the view's frame label do.
constexpr const char* kFrameLabelTip =
    QT_TRANSLATE_NOOP("main_wnd_UI", "Trame affichée, comptée à partir de 1 (la première trame est la trame 1)");
constexpr const char* kGotoTip = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Numéro de la trame à afficher, compté à partir de 1 (1 = première trame), puis Entrée");
constexpr const char* kStartTip = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Première trame à écrire, comptée à partir de 1 (1 = première trame du fichier), incluse");
constexpr const char* kEndTip = QT_TRANSLATE_NOOP(
    "main_wnd_UI", "Dernière trame à écrire, comptée à partir de 1, incluse (au plus le nombre de trames du fichier)");

using app::translated;

}  // namespace

SerTab::SerTab(app::TabContext& ctx) : TabController(ctx) {
    // Each frame of a recording gets its own levels: a dim frame at the edge of the disk would
    // show black under the levels of the bright ones. Space plays the frames at the play
    // button's pace, and the keys on the raw image step the frames too.
    ImageView* frames = setUpView("ser_view", true, true);
    frames->setLevelsPerFrame(true);
    frames->setPlaybackFps(kPlayFps);
    KeyStepper stepper;
    stepper.count = [frames] { return frames->hasImage() ? frames->frameCount() : 0; };
    stepper.current = [frames] { return frames->currentIndex(); };
    stepper.go = [frames](int i) { frames->setCurrentIndex(i); };
    stepper.togglePlay = [frames] {
        if (frames->frameCount() > 1) frames->play(frames->isPlaying() ? 0.0 : frames->playbackFps());
    };
    setUpView("ser_raw_view", false, false)->setKeyStepper(stepper);
    // The column profile: black axes on white.
    auto* plot = ctx.widget<PlotWidget>("spectre_view");
    plot->setBackground(Qt::white);
    const QPen axisPen(Qt::black, 2);
    plot->styleAxis(PlotAxis::Left, axisPen, Qt::black);
    plot->styleAxis(PlotAxis::Bottom, axisPen, Qt::black);
    plot->styleAxis(PlotAxis::Right, axisPen, Qt::white);
    plot->styleAxis(PlotAxis::Top, axisPen, Qt::white);
    plot->replot();
    tab_main_ = ctx.widget<QTabWidget>("tab_main");
    ser_view_ = ctx.view("ser_view");
    ser_raw_view_ = ctx.view("ser_raw_view");
    spectre_view_ = ctx.widget<PlotWidget>("spectre_view");
    ser_filename_lbl_ = ctx.widget<QLabel>("ser_filename_lbl");
    ser_raw_filename_lbl_ = ctx.widget<QLabel>("ser_raw_filename_lbl");
    ser_frame_nb_lbl_ = ctx.widget<QLabel>("ser_frame_nb_lbl");
    ser_posx_lbl_ = ctx.widget<QLabel>("ser_posx_lbl");
    ser_goto_frame_text_ = ctx.widget<QLineEdit>("ser_goto_frame_text");
    ser_trame_start_text_ = ctx.widget<QLineEdit>("ser_trame_start_text");
    ser_trame_end_text_ = ctx.widget<QLineEdit>("ser_trame_end_text");

    // Writing a trimmed copy of a large recording is a job: the frames can still be browsed
    // and played meanwhile; opening another recording and the range wait for it.
    auto* trimButton = ctx.widget<QPushButton>("ser_trim_save_btn");
    job_ = makeJob("ser_job", {ctx.widget("ser_open_btn"), trimButton, ser_trame_start_text_, ser_trame_end_text_});
    auto* bar = new QProgressBar(trimButton->parentWidget());
    bar->setObjectName(QStringLiteral("ser_trim_progress_bar"));
    bar->setRange(0, 0);  // busy: the copy runs in the kernel, its pace is the disk's
    bar->hide();
    app::addStopButton(trimButton, "ser_trim_stop_btn");
    job_->setProgressBar(bar);
    job_->setStopButton(ctx.widget<QPushButton>("ser_trim_stop_btn"));
    // The bar sits between the trim button and its Stop button.
    if (auto* grid = qobject_cast<QGridLayout*>(trimButton->parentWidget()->layout())) {
        const int row = grid->rowCount();
        grid->addWidget(bar, row, 0, 1, grid->columnCount());
    }
    job_->setStoppedLine(translated(QT_TRANSLATE_NOOP("main_wnd_UI", "Écriture du fichier SER arrêtée")));

    ser_frame_nb_lbl_->setToolTip(translated(kFrameLabelTip));
    ser_goto_frame_text_->setToolTip(translated(kGotoTip));
    ser_trame_start_text_->setToolTip(translated(kStartTip));
    ser_trame_end_text_->setToolTip(translated(kEndTip));

    // The frame line of the raw image: made once, put on the raw view once an image is there.
    QPen pen(QColor(250, 250, 0, 96));
    pen.setWidth(4);
    v_bar_ = new InfiniteLine(0, 90, pen, true);
    InfiniteLine::LabelOptions label;
    label.position = 0.1;
    label.anchorStart = {0.5, 0};
    label.anchorEnd = {0.5, 1};
    label.color = Qt::black;
    label.fill = Qt::white;
    label.movable = true;
    v_bar_->setLabel(QStringLiteral("{value}"), label);

    app::Guard& guard = ctx.guard();
    button("ser_open_btn", "ser_read", [this] { ser_read(); });
    button("ser_play_btn", "ser_play", [this] { ser_play(); });
    button("ser_stop_btn", "ser_stop", [this] { ser_stop(); });
    button("ser_posx_prev_btn", "ser_posx_prev", [this] { ser_posx_prev(); });
    button("ser_posx_next_btn", "ser_posx_next", [this] { ser_posx_next(); });
    button("ser_trim_save_btn", "ser_trim_save", [this] { ser_trim_save(); });
    guard.connect(ser_goto_frame_text_, &QLineEdit::editingFinished, "ser_goto_frame", [this] { ser_goto_frame(); });
    guard.connect(ser_view_, &ImageView::frameChanged, "ser_frame_changed", [this] { ser_frame_changed(); });
    guard.connect(v_bar_, &InfiniteLine::dragged, "ser_raw_cursor_sig_dragged", [this] { ser_raw_cursor_sig_dragged(); });
    connect(ser_view_, &ImageView::sceneMouseClicked, this, [this](QPointF pos, Qt::MouseButton) {
        ctx_.guard().run(QStringLiteral("on_mouse_click"), [this, pos] { on_mouse_click(pos); });
    });
}

SerTab::~SerTab() {
    // On the raw view the line belongs to its scene; otherwise it is still ours.
    if (!v_bar_->scene()) delete v_bar_;
}

// ---------------------------------------------------------------- open

void SerTab::ser_read() {
    app::SharedState& state = ctx_.state();
    file_ser_.clear();
    const QString chosen =
        ctx_.dialogs().openFile(ctx_.window(), QStringLiteral("Sélectionner fichier SER"),
                                QString::fromStdString(state.working_dir), QStringLiteral("Fichiers SER (*.SER)"));
    if (chosen.isEmpty()) return;
    file_ser_ = chosen.toStdString();
    state.working_dir = get_dirpath(file_ser_);
    ser_filename_lbl_->setText(chosen);

    try {
        // Held once: the view's frame source shares the recording and reads each frame from
        // the file's mapping when it is shown.
        std::shared_ptr<const SerRecording> rec = SerRecording::open(file_ser_);
        auto reported = std::make_shared<bool>(false);
        // Frames are shown as stored: a mono frame is a view on the mapping, levelled straight
        // into the picture; only colour goes through luma first.
        const bool mono = rec->planes() == 1;
        const auto frameAt = [rec, reported, mono](int f) {
            try {
                return mono ? rec->frame(f) : rec->grey16(f);
            } catch (const std::exception& e) {
                // A file cut short by another program since it was opened: say so once; the
                // view shows the frame black.
                if (!*reported) print(e.what());
                *reported = true;
                throw;
            }
        };
        const int shown = static_cast<int>(std::min<std::int64_t>(rec->frameCount(), INT_MAX));
        ser_view_->setFrameSource(shown, frameAt);
        rec_ = rec;
        frameCount_ = rec->frameCount();
        ser_trame_start_text_->setText(QStringLiteral("1"));
        ser_trame_end_text_->setText(QString::number(frameCount_));

        // ORVA's raw image of the same scan.
        const auto raw = find_raw_image(file_ser_, state.working_dir);
        if (raw) {
            flag_raw_ = false;
            ser_raw_view_->setImage(read_image(*raw));
            ser_raw_filename_lbl_->setText(QString::fromStdString(*raw));
            flag_raw_ = true;
            placeFrameLine(ser_view_->currentIndex());
        } else {
            print(pel::tr(kRawNotFound) + join_path(state.working_dir, raw_image_name(file_ser_)));
            flag_raw_ = false;
            // The raw image of the previous recording belongs to another scan: it goes, with its
            // path, its frame line and its marker.
            clearRawImage();
        }
        // The profile of the middle column, at once: the spectral line of the scan is in sight
        // before any click (a click chooses another column).
        showColumn(rec_->width() / 2);
    } catch (const std::exception& e) {
        print(pel::tr(kOpenFailed) + file_ser_);
        print(e.what());
    }
}

// ---------------------------------------------------------------- frames

void SerTab::ser_frame_changed() {
    ser_view_->removeItem(myline_);
    myline_ = nullptr;
    const int f = ser_view_->currentIndex();
    ser_frame_nb_lbl_->setText(QString::number(f + 1));
    if (flag_raw_) placeFrameLine(f);
    // Once a column is chosen, its profile and marker follow the frame shown.
    if (columnChosen_ && rec_ && ser_posx_ < rec_->width()) showProfile(ser_posx_);
}

void SerTab::clearRawImage() {
    ser_raw_view_->removeItem(mypoint_);
    mypoint_ = nullptr;
    if (ser_raw_view_->holdsItem(v_bar_)) ser_raw_view_->detachItem(v_bar_);
    ser_raw_view_->clear();
    ser_raw_filename_lbl_->clear();
}

void SerTab::placeFrameLine(int frame) {
    if (!ser_raw_view_->holdsItem(v_bar_)) ser_raw_view_->addItem(v_bar_);
    v_bar_->setValue(frame);
    v_bar_->setLabelText(QString::number(frame + 1));
}

void SerTab::ser_goto_frame() {
    if (!rec_) return;
    const auto f = parse_goto_frame(ser_goto_frame_text_->text().toStdString());
    if (!f) return;
    // Typed from 1; the view counts from 0 and keeps the index in range.
    ser_view_->setCurrentIndex(static_cast<int>(std::clamp<std::int64_t>(*f, 0, INT_MAX) - 1));
}

void SerTab::ser_play() {
    if (rec_) ser_view_->play(kPlayFps);
}

void SerTab::ser_stop() { ser_view_->play(0); }

void SerTab::ser_raw_cursor_sig_dragged() {
    if (!flag_raw_) return;
    const double v = std::clamp(v_bar_->value(), -1e9, 1e9);
    v_bar_->setLabelText(QString::number(std::lround(v) + 1));
    ser_view_->setCurrentIndex(static_cast<int>(std::clamp(std::trunc(v), -1.0, static_cast<double>(INT_MAX))));
    // The line rests on the frame it selected (also where the frame did not change).
    placeFrameLine(ser_view_->currentIndex());
}

// ---------------------------------------------------------------- column profile

void SerTab::on_mouse_click(QPointF scenePos) {
    if (tab_main_->tabText(tab_main_->currentIndex()) != QLatin1String("SER")) return;
    if (!rec_) return;
    ser_raw_view_->removeItem(mypoint_);
    mypoint_ = nullptr;
    if (ser_view_->imageRect().contains(scenePos)) {
        const QPointF p = ser_view_->mapSceneToImage(scenePos);
        const auto x = static_cast<long long>(std::trunc(p.x()));
        const auto y = static_cast<long long>(std::trunc(p.y()));
        // The rectangle holds its right and bottom edges; the pixels stop short of them.
        if (x >= 0 && x < rec_->width() && y >= 0 && y < rec_->height()) {
            ctx_.statusBar()->showMessage(QStringLiteral("X : %1 ; Y : %2").arg(x).arg(y));
            ser_posx_lbl_->setText(QString::number(x));
            showColumn(static_cast<int>(x));
            return;
        }
    }
    ctx_.statusBar()->clearMessage();
}

void SerTab::ser_posx_prev() {
    if (!rec_) return;
    const int x = ser_posx_ - 1;
    if (x < 0) return;
    // A column carried over from a wider recording steps back onto this one's last column.
    showColumn(std::min(x, rec_->width() - 1));
}

void SerTab::ser_posx_next() {
    if (!rec_) return;
    const int x = ser_posx_ + 1;
    if (x >= rec_->width()) return;
    showColumn(x);
}

void SerTab::showColumn(int x) {
    showProfile(x);
    columnChosen_ = true;
    ser_view_->removeItem(myline_);
    myline_ = ser_view_->addLine(QLineF(x, 0, x, rec_->height()), QPen(QColor(0, 150, 0), 2));
}

void SerTab::showProfile(int x) {
    const int f = ser_view_->currentIndex();
    ser_raw_view_->removeItem(mypoint_);
    mypoint_ = nullptr;
    // In the raw image frame f is column f and column x of the frames is row x.
    if (flag_raw_) mypoint_ = ser_raw_view_->addCircle(QRectF(f - 3, x - 3, 6, 6), QPen(QColor(250, 0, 0), 12));

    std::vector<double> profile;
    try {
        profile = rec_->columnProfile(f, x);
    } catch (const FrameError&) {
        // A frame the file no longer holds: the view said so once and shows it black; no
        // profile to draw.
        ser_posx_ = x;
        ser_posx_lbl_->setText(QString::number(x));
        spectre_view_->clearCurve();
        return;
    }
    std::vector<double> rows(profile.size());
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = static_cast<double>(y);
    ser_posx_ = x;
    ser_posx_lbl_->setText(QString::number(x));

    spectre_view_->setBackground(Qt::white);
    QPen pen(Qt::blue);
    pen.setWidthF(1.5);
    spectre_view_->setCurve(rows, profile, pen, QStringLiteral("Trame %1").arg(f));
}

// ---------------------------------------------------------------- trim

void SerTab::ser_trim_save() {
    if (!rec_) {
        print(pel::tr(kNoRecording));
        return;
    }
    const auto asked = check_trim_fields(ser_trame_start_text_->text().toStdString(),
                                         ser_trame_end_text_->text().toStdString());
    if (!asked) return;
    const TrimRange range = clamp_trim_range(*asked, static_cast<std::uint64_t>(frameCount_));
    if (range.last != asked->last) ser_trame_end_text_->setText(QString::number(range.last));
    if (range.first != asked->first) ser_trame_start_text_->setText(QString::number(range.first));
    if (range.first != asked->first || range.last != asked->last)
        print(pel::tr(kTrimRangeCut), std::to_string(range.first) + " .. " + std::to_string(range.last));
    // A range without a frame is refused before a name is asked.
    const auto frames = check_trim_range(*rec_, range);
    if (!frames) return;
    // The dialog proposes the recording's name with "_trim", in the working directory; a name
    // typed without an extension gets ".ser", so that the SER open dialog lists it.
    const QString chosen = ctx_.dialogs().saveFileAs(
        ctx_.window(), translated(kSaveTitle), QString::fromStdString(ctx_.state().working_dir),
        app::proposedName(QString::fromStdString(rec_->path()), QStringLiteral("_trim"), QStringLiteral("ser")),
        translated(kSaveFilter), {QString::fromStdString(rec_->path())});
    if (chosen.isEmpty()) return;
    const std::string out = chosen.toStdString();
    // The job holds the recording (and its mapping) until it has written the copy.
    job_->start(QStringLiteral("ser_trim_save"), [rec = rec_, out, range = *frames](app::JobContext& job) {
        try {
            pel::ser::ser_trim_save(*rec, out, range, job.stop());
        } catch (const Stopped&) {
            throw;
        } catch (const std::exception& e) {
            print(pel::tr(kWriteFailed), out);
            print(e.what());
        }
    });
}

}  // namespace pel::ser
