#pragma once
// The stacking tab: the series to stack (thumbnails and names, index-aligned with the shared
// file list), showing inputs and results, removing and flipping images, selection list files,
// and the stacking run (stack_run.h), a job of its own with a progress bar, a Stop button and
// the result list.

#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "stack/stack_run.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pel {
class ImageView;
}

namespace pel::stack {

class StackTab : public app::TabController {
    Q_OBJECT
public:
    explicit StackTab(app::TabContext& ctx);
    // The tab's own list of inputs and the folder its results go to.
    FileList& file_list() { return inputs_; }

    // Handlers of the tab's widgets.
    void stack_img_list_open_clicked();
    void stack_open_sel_list();
    void stack_save_list();
    void stack_remove_item();
    void stack_flip_hb();
    void stack_flip_dg();
    void stack_img_list_view_sel_changed();
    void stack_list_clicked();
    void stack_list_result_clicked();
    void run_stack_clicked();

    // Fills the thumbnail list from the file list, the pictures read as the tab's job; files that
    // cannot join the series (colour or unreadable images) are reported and taken out of the file
    // list, then the names are listed and the first image shown.
    void load_imagettes();
    // Show one file in the view; false (with a printed line) when it cannot be shown, the view
    // then stays as it was.
    bool display_stack_image_png(const std::string& file_name);
    bool display_stack_image_fits(const std::string& file_name);

    const std::vector<std::string>& file_result() const { return file_result_; }
    // The tab's job (the stacking run): running, stopping, finished.
    app::TabJob* job() const { return job_; }
    const std::vector<std::string>& file_name_result() const { return file_name_result_; }

private:
    // The tab's own list and folder: what it shows is what it acts on.
    FileList& fileList() const { return inputs_; }
    // The folder of the series (its results, logs and saved lists go there); the working
    // directory while no series is open.
    std::string listFolder() const;
    // Shows a file by its extension ("fits", or "png" / "jpg"); other files show nothing.
    bool displayByExtension(const std::string& file_name);
    // Lists the names of the file list and shows its first image (after an opening).
    void showNewSeries();
    // A series opened from `folder`: the next dialogs start there too.
    void setListFolder(const std::string& folder);
    void showListFolder();
    void flip(bool topBottom);
    void showResults(const StackResult& result);

    QListWidget* thumbs_;
    QListWidget* names_;
    QListWidget* results_;
    ImageView* view_;
    QLabel* dirLabel_;
    QProgressBar* progress_;
    QCheckBox* noAlign_;
    QComboBox* second_;
    QRadioButton* sharpLow_;
    QPushButton* runButton_;
    app::TabJob* job_ = nullptr;

    std::vector<std::string> file_result_;
    std::vector<std::string> file_name_result_;
    int shownByThumbs_ = -1;  // row the thumbnail handler showed during the current click
    mutable FileList inputs_;
};

}  // namespace pel::stack
