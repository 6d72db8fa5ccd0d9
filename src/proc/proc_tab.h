#pragma once
// The processing tab: one image opened from a PNG or FITS file, sharpened and coloured after its
// spectral line, corrected in the helium line or flattened, cropped to a centred rectangle and
// saved. Every operation but the crop starts again from the image as read, so undo is simply
// showing that image again.

#include <opencv2/core.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "proc/proc_image.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pel::proc {

class ProcTab : public app::TabController {
    Q_OBJECT
public:
    explicit ProcTab(app::TabContext& ctx);

    void proc_open();
    void proc_apply();
    void proc_undo();
    void proc_crop_test();
    void proc_crop();
    void proc_saveas();
    void proc_helium();
    void proc_magnet();

    // Full path of the open image ("" before the first one).
    const std::string& file_proc() const { return file_proc_; }
    // The image as read (colour planes in red, green, blue order).
    const cv::Mat& original_data() const { return original_data_; }
    // The tab's job (an operation on the whole image, or a save).
    app::TabJob* job() const { return job_; }

private:
    // Shows an image made by the operation of that name suffix ("" for the image as read,
    // "_col", "_crop", ...). A first image is fitted; later ones keep zoom and pan unless `fit`.
    // Levels are always recomputed; the size labels give the image's size, which the crop takes
    // as that of what is shown.
    void show(const cv::Mat& image, bool fit, const std::string& made_by);
    // Runs `operation` on the tab's job and shows its result (nothing when it gives none), made
    // by the operation `made_by` names from that result.
    void showWhenDone(const char* handler, std::function<std::optional<cv::Mat>()> operation,
                      std::function<std::string(const cv::Mat&)> made_by);
    void setSizeLabels(int width, int height);
    // Takes the crop preview off the view when it is there.
    void removePreview();
    // The crop box for the typed size and the size labels (nothing when the fields are wrong,
    // the reason printed, or when no image is open).
    std::optional<CropBox> cropBox() const;
    int sharpeningLevel() const;

    ImageView* view_;
    QLabel* filename_lbl_;
    QLabel* width_lbl_;
    QLabel* height_lbl_;
    QLineEdit* crop_x_text_;
    QLineEdit* crop_y_text_;
    QRadioButton* sharpnone_radio_;
    QRadioButton* sharplow_radio_;
    QRadioButton* sharpmedium_radio_;
    QComboBox* color_combo_;
    QCheckBox* add_conti_check_;
    QCheckBox* limb_check_;  // helium and flattening also divide out the limb darkening
    std::vector<QPushButton*> imageActions_;  // enabled once an image is open
    app::TabJob* job_ = nullptr;

    std::string file_proc_;
    cv::Mat original_data_;
    FitsHeader header_;  // of the FITS file opened (empty for a picture), carried into what is saved
    std::string shownSuffix_;  // the operations that made the image shown, for the saved name
};

}  // namespace pel::proc
