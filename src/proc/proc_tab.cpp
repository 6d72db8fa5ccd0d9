#include "proc/proc_tab.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "core/file_names.h"
#include "core/image_io.h"
#include "core/print.h"
#include "core/stop.h"
#include "proc/colorise.h"
#include "proc/helium.h"
#include "proc/levels.h"
#include "proc/line_flatten.h"
#include "stack/sharpen.h"
#include "widgets/image_view.h"

namespace pel::proc {

namespace {

// The open dialog's title and filters are the same in both languages.
const char* const kOpenTitle = "Sélectionner image png";
const char* const kOpenFilters =
    "Tous les fichiers png (*.png);;Fichiers disk png (*_disk.png);;Fichiers protus png (*_protus.png);;"
    "Fichiers clahe png (*_clahe.png);;Fichiers fits (*.fits)";
const char* const kSaveTitle = QT_TRANSLATE_NOOP("main_wnd_UI", "Sauver fichier png");
const char* const kSaveFilters = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichiers png (*.png);;Tous les fichiers (*)");
const char* const kMsgNotRead = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non lu, extension png, fits ou tif attendue : ");
const char* const kMsgAutoLine = QT_TRANSLATE_NOOP("main_wnd_UI", "Couleur automatique :");
const char* const kMsgNotWritten = QT_TRANSLATE_NOOP("main_wnd_UI", "Fichier non écrit : ");

using app::translated;

// The wait cursor while an operation runs on a large image.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

ProcTab::ProcTab(app::TabContext& ctx)
    : TabController(ctx),
      view_(ctx.view("proc_view")),
      filename_lbl_(ctx.widget<QLabel>("proc_filename_lbl")),
      width_lbl_(ctx.widget<QLabel>("proc_img_width_lbl")),
      height_lbl_(ctx.widget<QLabel>("proc_img_height_lbl")),
      crop_x_text_(ctx.widget<QLineEdit>("proc_crop_x_text")),
      crop_y_text_(ctx.widget<QLineEdit>("proc_crop_y_text")),
      sharpnone_radio_(ctx.widget<QRadioButton>("proc_sharpnone_radio")),
      sharplow_radio_(ctx.widget<QRadioButton>("proc_sharplow_radio")),
      sharpmedium_radio_(ctx.widget<QRadioButton>("proc_sharpmedium_radio")),
      color_combo_(ctx.widget<QComboBox>("proc_color_combo")),
      add_conti_check_(ctx.widget<QCheckBox>("proc_add_conti_check")),
      limb_check_(ctx.widget<QCheckBox>("proc_limb_check")) {
    setUpView("proc_view", true, true);
    setObjectName(QStringLiteral("proc_tab"));
    // The automatic choice has a terse text; its item explains itself as the combo does.
    const int autoIndex = color_combo_->findText(QString::fromLatin1(kAutoLine));
    if (autoIndex >= 0) color_combo_->setItemData(autoIndex, color_combo_->toolTip(), Qt::ToolTipRole);

    struct Button {
        const char* name;
        const char* handler;
        void (ProcTab::*slot)();
    };
    static const Button buttons[] = {
        {"proc_open_btn", "proc_open", &ProcTab::proc_open},
        {"proc_apply_btn", "proc_apply", &ProcTab::proc_apply},
        {"proc_undo_btn", "proc_undo", &ProcTab::proc_undo},
        {"proc_crop_test_btn", "proc_crop_test", &ProcTab::proc_crop_test},
        {"proc_crop_btn", "proc_crop", &ProcTab::proc_crop},
        {"proc_saveas_btn", "proc_saveas", &ProcTab::proc_saveas},
        {"proc_helium_btn", "proc_helium", &ProcTab::proc_helium},
        {"proc_magnet_btn", "proc_magnet", &ProcTab::proc_magnet},
    };
    for (const Button& b : buttons) {
        auto* button = ctx.widget<QPushButton>(b.name);
        auto slot = b.slot;
        ctx.guard().connect(button, &QPushButton::clicked, QString::fromLatin1(b.handler), [this, slot] { (this->*slot)(); });
        // Everything but open waits for an image.
        if (slot != &ProcTab::proc_open) {
            button->setEnabled(false);
            imageActions_.push_back(button);
        }
    }
    // Sharpening, colouring, the helium line and flattening a large image, and saving it, run
    // as a job; meanwhile the tab's own buttons and choices wait, the view and the other tabs
    // do not.
    std::vector<QWidget*> inputs{sharpnone_radio_, sharplow_radio_, sharpmedium_radio_, color_combo_, add_conti_check_,
                                 limb_check_, crop_x_text_, crop_y_text_};
    for (const Button& b : buttons) inputs.push_back(ctx.widget<QPushButton>(b.name));
    if (auto* strong = ctx.window()->findChild<QRadioButton*>("proc_sharphigh_radio")) inputs.push_back(strong);
    job_ = makeJob("proc_job", std::move(inputs));
}

void ProcTab::showWhenDone(const char* handler, std::function<std::optional<cv::Mat>()> operation,
                           std::function<std::string(const cv::Mat&)> made_by) {
    auto result = std::make_shared<std::optional<cv::Mat>>();
    job_->start(
        QString::fromLatin1(handler), [operation = std::move(operation), result](app::JobContext&) { *result = operation(); },
        [this, result, made_by = std::move(made_by)] {
            if (*result) show(**result, false, made_by(**result));
        });
}

void ProcTab::show(const cv::Mat& image, bool fit, const std::string& made_by) {
    // A coloured result is shown on the full 8-bit scale, as the file saved from it will look;
    // other images are levelled to their own range. A picture of another size is fitted: the
    // zoom of the last one would show it off the view.
    const bool colour8 = image.type() == CV_8UC3;
    fit = fit || !view_->hasImage() || view_->image().size() != image.size();
    view_->setImage(image, fit, !colour8);
    if (colour8) view_->setLevels(0, 255);
    setSizeLabels(image.cols, image.rows);
    shownSuffix_ = made_by;
}

void ProcTab::setSizeLabels(int width, int height) {
    width_lbl_->setText(QString::number(width));
    height_lbl_->setText(QString::number(height));
}

void ProcTab::removePreview() {
    RectRoi* roi = ctx_.state().myROI;
    if (roi && view_->holdsItem(roi)) {
        view_->removeItem(roi);
        ctx_.state().myROI = nullptr;
    }
}

int ProcTab::sharpeningLevel() const {
    if (sharpnone_radio_->isChecked()) return 0;
    if (sharplow_radio_->isChecked()) return kSharpLow;
    if (sharpmedium_radio_->isChecked()) return kSharpMedium;
    return kSharpHigh;  // the strong button, or no button at all
}

void ProcTab::proc_open() {
    QString filter = ctx_.state().pattern;
    const QString path = ctx_.dialogs().openFile(ctx_.window(), QString::fromUtf8(kOpenTitle),
                                                 QString::fromStdString(ctx_.state().working_dir),
                                                 app::withTiffFilter(QString::fromLatin1(kOpenFilters)), &filter);
    ctx_.state().pattern = filter;
    // A cancelled dialog changes nothing: the open image and its name stay usable by every action.
    if (path.isEmpty()) return;
    file_proc_ = path.toStdString();
    ctx_.state().working_dir = get_dirpath(file_proc_);
    filename_lbl_->setText(path);

    BusyCursor busy;
    const auto image = read_proc_image(file_proc_, &header_);
    if (!image) {
        print(pel::tr(kMsgNotRead) + file_proc_);
        return;
    }
    original_data_ = *image;
    for (QPushButton* b : imageActions_) b->setEnabled(true);
    removePreview();
    show(original_data_, true, "");
}

void ProcTab::proc_apply() {
    if (original_data_.empty()) return;
    const int level = sharpeningLevel();
    if (level > 0) ctx_.state().sharp_level = level;
    const std::string choice = color_combo_->currentText().toStdString();
    showWhenDone(
        "proc_apply",
        [original = original_data_, level, choice]() -> std::optional<cv::Mat> {
            cv::Mat image = original.clone();
            if (level > 0) image = sharpenImage(image, level);
            auto result = apply_colour(choice, image);
            if (result && choice == kAutoLine) print(pel::tr(kMsgAutoLine), auto_line(disk_peak(reduce_to_8bit(colour_input(image)))));
            return result;
        },
        [greyOriginal = original_data_.channels() == 1, level](const cv::Mat& result) -> std::string {
            const bool coloured = result.channels() == 3 && greyOriginal;
            return coloured ? "_col" : level > 0 ? "_sharp" : "";
        });
}

void ProcTab::proc_undo() {
    if (original_data_.empty()) return;
    show(original_data_, false, "");
}

std::optional<CropBox> ProcTab::cropBox() const {
    if (!view_->hasImage()) return std::nullopt;
    return crop_box(crop_x_text_->text().toStdString(), crop_y_text_->text().toStdString(), width_lbl_->text().toInt(),
                    height_lbl_->text().toInt());
}

void ProcTab::proc_crop_test() {
    removePreview();
    const auto box = cropBox();
    if (!box) return;
    const cv::Rect r = box->rect();
    RectRoi* roi = view_->addRectRoi(QRectF(r.x, r.y, r.width, r.height), false, false);
    // Cyan stands out on grey discs and on every tint of the colour choices.
    QPen pen(QColor(0, 220, 255), 2);
    pen.setCosmetic(true);
    roi->setPen(pen);
    ctx_.state().myROI = roi;
}

void ProcTab::proc_crop() {
    removePreview();
    const auto box = cropBox();
    if (!box) return;
    // Same zoom, and the kept pixels stay where they were on the screen.
    const QRectF seen = view_->viewRange();
    const cv::Rect r = box->rect();
    // What is applied after a crop works on the cropped image (the picture opened, cut the same
    // way), and the disk keywords move with the crop.
    if (original_data_.size() == view_->image().size()) original_data_ = crop_image(original_data_, *box);
    crop_header(header_, *box, view_->image().rows);
    show(crop_image(view_->image(), *box), false, shownSuffix_ + "_crop");
    view_->setRange(seen.translated(-r.x, -r.y));
}

void ProcTab::proc_saveas() {
    if (!view_->hasImage()) {
        print(pel::tr(app::kNothingOpen));
        return;
    }
    const QString filters = app::withTiffFilter(translated(kSaveFilters));
    const QString proposed = app::proposedName(QString::fromStdString(file_proc_),
                                               QString::fromStdString(shownSuffix_), app::dialogExtension(filters));
    const QString name =
        ctx_.dialogs().saveFileAs(ctx_.window(), translated(kSaveTitle), QString::fromStdString(ctx_.state().working_dir),
                                  proposed, filters, {QString::fromStdString(file_proc_)});
    if (name.isEmpty()) return;
    job_->start(QStringLiteral("proc_saveas"), [path = name.toStdString(), image = view_->image(),
                                                header = header_](app::JobContext&) {
        try {
            save_proc_image(path, image, header);
        } catch (const Stopped&) {
            throw;
        } catch (const std::exception& e) {
            // Why (a write-protected file, a folder of that name...), then the file not written.
            print(e.what());
            print(pel::tr(kMsgNotWritten) + path);
        }
    });
}

void ProcTab::proc_helium() {
    if (original_data_.empty()) return;
    // ORVA's log and its Complements folder lie beside the image, wherever the working
    // directory has moved since it was opened.
    showWhenDone(
        "proc_helium",
        [original = original_data_, file = file_proc_, conti = add_conti_check_->isChecked(),
         limb = limb_check_->isChecked()] { return helium_action(original, file, get_dirpath(file), conti, limb); },
        [](const cv::Mat&) { return std::string("_he"); });
}

void ProcTab::proc_magnet() {
    if (original_data_.empty()) return;
    showWhenDone(
        "proc_magnet", [original = original_data_, limb = limb_check_->isChecked()] { return flatten_disk(original, limb); },
        [](const cv::Mat&) { return std::string("_flat"); });
}

}  // namespace pel::proc
