#pragma once
// The mosaic tab: the strips to join (thumbnails, index-aligned with the shared file list), one
// strip or the result shown in the view, and the mosaic run (mosaic.h's run_mosaic), a job of its
// own with a progress bar and a Stop button. The run writes into the folder of the file list.

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "mosaic/mosaic.h"

class QLabel;
class QListWidget;
class QProgressBar;
class QRadioButton;

namespace pel {
class ImageView;
}

namespace pel::mosaic {

class MosaicTab : public app::TabController {
    Q_OBJECT
public:
    explicit MosaicTab(app::TabContext& ctx);
    // The tab's own list of inputs and the folder its results go to.
    FileList& file_list() { return inputs_; }

    // Handlers of the tab's widgets.
    void mosa_img_open_clicked();
    void mosa_img_list_view_sel_changed();
    void run_mosa_clicked();

    // Fills the thumbnail list from `my_file_list` (one extension for all, else the list stays
    // empty), the pictures read as the tab's job; a strip that cannot be read keeps its row
    // without a picture, its reason printed. Then the first strip is shown. `app_tab` is the page
    // made current ("tab_mosa").
    void load_mosa_imagettes(const std::vector<std::string>& my_file_list, const char* app_tab);
    // Show one file in the view, levels fitted (zoom kept for a picture of the same size); false (a line printed) when it
    // cannot be read.
    bool display_mosa_image_png(const std::string& file_name);
    bool display_mosa_image_fits(const std::string& file_name);

    // The tab's job (the mosaic run).
    app::TabJob* job() const { return job_; }
    // Files the last finished run wrote (full paths, in writing order).
    const std::vector<std::string>& written() const { return written_; }

private:
    // The tab's own list and folder: what it shows is what it acts on.
    FileList& fileList() const { return inputs_; }
    // Where the run writes: the folder of the file list, the working directory while none is open.
    std::string listFolder() const;
    void showListFolder();
    // 0 for no sharpened copy, else the level the radio buttons choose.
    int sharpeningLevel();
    void showResult(const MosaicResult& result);
    void show(const cv::Mat& image);

    QListWidget* thumbs_;
    ImageView* view_;
    QLabel* dirLabel_;
    QRadioButton* sharpNone_;
    QRadioButton* sharpLow_;
    QProgressBar* progress_;
    app::TabJob* job_ = nullptr;
    std::vector<std::string> written_;
    mutable FileList inputs_;
};

}  // namespace pel::mosaic
