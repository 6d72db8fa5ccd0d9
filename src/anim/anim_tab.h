#pragma once
// The animation tab: the series (names index-aligned with the shared file list), browsing,
// removing and flipping images, the region of interest and the crop to "cr" files, the timing
// fields, the creation of the frames, MP4 and GIF as a job with a progress bar and a Stop
// button, and the playback of the video.

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "anim/anim_timing.h"
#include "anim/video_player.h"
#include "app/job.h"
#include "app/tab_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSpinBox;
class QPushButton;
class QStackedWidget;

namespace pel {
class ImageView;
}

namespace pel::anim {

class AnimTab : public app::TabController {
    Q_OBJECT
public:
    explicit AnimTab(app::TabContext& ctx);
    // The tab's own list of inputs and the folder its results go to.
    FileList& file_list() { return inputs_; }

    // Handlers of the tab's widgets.
    void anim_img_list_open_clicked();
    void anim_add_img();
    void anim_open_sel_list();
    void anim_list_sel_changed();
    void anim_next_clicked();
    void anim_prev_clicked();
    void anim_remove_clicked();
    void anim_flip_hb();
    void anim_flip_dg();
    void anim_roi();
    void anim_crop();
    void anim_reset();
    void anim_time_sample_validate();
    void anim_interp();
    void anim_create();
    void anim_play();

    // Shows one file as stored; false (with a printed line) when it cannot be read.
    bool display_anim_image_png(const std::string& file_name);

    int current_index() const { return current_index_; }
    const std::vector<std::string>& file_names() const { return file_names_; }
    bool flag_nologtxt() const { return flag_nologtxt_; }
    bool flag_stop() const { return flag_stop_; }
    const AnimTiming& timing() const { return timing_; }
    const std::string& anim_file_name() const { return anim_file_name_; }
    const std::string& anim_file_name_gif() const { return anim_file_name_gif_; }
    // The player of the last playback, null before the first.
    VideoPlayer* videoPlayer() const;
    // The video surface above the play button, made on first use: the player's plugin, with Qt
    // Multimedia, is loaded then (see anim/video_player.h).
    QWidget* videoWidget();
    // Calls `setup` with the video surface when it is made (at once when it exists).
    void onVideoSurface(std::function<void(QWidget*)> setup);
    // The tab's job (a crop or a creation).
    app::TabJob* job() const { return job_; }

private:
    // The tab's own list and folder: what it shows is what it acts on.
    FileList& fileList() const { return inputs_; }
    // Where crops, frames and videos go: the folder of the series, else the working directory.
    std::string listFolder() const;
    void setWorkingDir(const std::string& dir);
    // Fills the list with `names`, makes row 0 current and selected (which shows its image).
    void showNames(const std::vector<std::string>& names);
    // The count of images and the size of the first, as the list now holds them.
    void showSeriesLabels();
    void selectRow(int row);
    void flip(bool topBottom);
    // The files whose logs date the series: each image's own, or for a cropped file its original.
    std::vector<std::string> datingFiles() const;
    // Puts the list's names in the order dating gave the file list.
    void followOrder(const std::vector<std::string>& before, const std::vector<std::string>& after);
    // The region drawn on the view, when there is one.
    RectRoi* region() const;
    void removeRegion();

    QListWidget* list_;
    ImageView* view_;
    QStackedWidget* stacked_;
    QLabel* dirLabel_;
    QLabel* nameLabel_;
    QLabel* heightLabel_;
    QLabel* widthLabel_;
    QLabel* countLabel_;
    QLabel* durationLabel_;
    QLineEdit* nbTotal_;
    QLineEdit* fps_;
    QLineEdit* scale_;
    QLineEdit* baseName_;
    QCheckBox* dated_;
    QCheckBox* register_;  // align the series on its disk
    QCheckBox* stamp_;     // UTC time on the frames
    QSpinBox* crf_;        // MP4 quality
    QProgressBar* progress_;
    app::TabJob* job_ = nullptr;

    std::vector<std::string> file_names_;
    int current_index_ = -1;
    std::optional<FileList> file_list_bak_;
    std::vector<std::string> file_names_bak_;
    std::map<std::string, std::string> croppedFrom_;  // "cr" file -> the image its log dates
    AnimTiming timing_;
    bool flag_nologtxt_ = false;
    bool flag_stop_ = false;
    std::string anim_file_name_, anim_file_name_gif_;
    std::unique_ptr<VideoPlayer> player_;
    std::vector<std::function<void(QWidget*)>> surfaceSetups_;
    mutable FileList inputs_;
};

}  // namespace pel::anim
