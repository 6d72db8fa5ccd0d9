#pragma once
// The SER tab: a recording of a scan, frame by frame, beside ORVA's raw image of the same scan,
// the spectral profile of one column of the frame shown, and the writing of a range of frames
// to a new recording.
//
// The recording is opened once (SerRecording maps the file); `ser_view` gets a frame source, so
// that each frame is read from the mapping, as stored, only when it is shown.
// In the raw image each column is one frame and each row one column of the frames: the yellow
// line `v_bar` marks the frame shown, the red marker the frame and column of the profile.
//
// Numbering: the frame label and the go-to field count frames from 0, like the view's slider;
// the two range fields of the trim count them from 1, both ends included, like `pelorin-cli ser
// trim`. The tooltips of those fields say so.

#include <QPointF>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "app/job.h"
#include "app/tab_context.h"

class QGraphicsItem;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace pel {
class ImageView;
class InfiniteLine;
class PlotWidget;
}  // namespace pel

namespace pel::ser {

class SerRecording;

class SerTab : public app::TabController {
    Q_OBJECT
public:
    explicit SerTab(app::TabContext& ctx);
    ~SerTab() override;

    // ---- handlers
    void ser_read();
    void ser_frame_changed();
    void ser_goto_frame();
    void ser_play();
    void ser_stop();
    void ser_raw_cursor_sig_dragged();
    void on_mouse_click(QPointF scenePos);
    void ser_posx_prev();
    void ser_posx_next();
    void ser_trim_save();

    // ---- state, for tests
    const std::string& file_ser() const { return file_ser_; }
    std::int64_t FrameCount() const { return frameCount_; }
    bool flag_raw() const { return flag_raw_; }
    int ser_posx() const { return ser_posx_; }
    const SerRecording* recording() const { return rec_.get(); }
    InfiniteLine* v_bar() const { return v_bar_; }
    // The tab's job (writing a trimmed recording).
    app::TabJob* job() const { return job_; }
    QGraphicsItem* mypoint() const { return mypoint_; }
    QGraphicsItem* myline() const { return myline_; }

    // Frames per second of the play button.
    static constexpr double kPlayFps = 50.0;

private:
    // Column x chosen: its profile and marker, and the green line on the frame.
    void showColumn(int x);
    // The profile of column x in the frame shown, and the red marker on the raw image.
    void showProfile(int x);
    void placeFrameLine(int frame);
    void clearRawImage();

    std::string file_ser_;
    std::int64_t frameCount_ = 0;
    std::shared_ptr<const SerRecording> rec_;
    bool flag_raw_ = false;
    int ser_posx_ = 0;
    bool columnChosen_ = false;  // a column was clicked or stepped to on this recording
    InfiniteLine* v_bar_ = nullptr;
    QGraphicsItem* mypoint_ = nullptr;
    QGraphicsItem* myline_ = nullptr;
    bool frameErrorShown_ = false;

    QTabWidget* tab_main_;
    ImageView* ser_view_;
    ImageView* ser_raw_view_;
    PlotWidget* spectre_view_;
    QLabel* ser_filename_lbl_;
    QLabel* ser_raw_filename_lbl_;
    QLabel* ser_frame_nb_lbl_;
    QLabel* ser_posx_lbl_;
    QLineEdit* ser_goto_frame_text_;
    QLineEdit* ser_trame_start_text_;
    QLineEdit* ser_trame_end_text_;
    app::TabJob* job_ = nullptr;
};

}  // namespace pel::ser
