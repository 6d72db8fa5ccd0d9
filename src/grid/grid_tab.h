#pragma once
// The grid tab: one FITS disk written by ORVA, its observation date and P angle, the heliographic
// grid drawn over it, flips, the turn by P, undo, the saved picture with its grid, and the GONG
// H-alpha image nearest the observation: fetched into the cache and blinked with the open picture
// at the same scale, or opened in the browser.

#include <QPointF>
#include <QPointer>
#include <QUrl>
#include <opencv2/core.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tab_context.h"
#include "core/fits_header.h"
#include "grid/grid_geometry.h"

class QCheckBox;
class QComboBox;
class QGraphicsItem;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QPushButton;

namespace pel::grid {

class GridTab : public app::TabController {
public:
    explicit GridTab(app::TabContext& ctx);

    void grid_open();
    void grid_plot();
    void grid_dg();
    void grid_hb();
    void grid_rotate();
    void grid_annuler();
    void grid_saveas();
    void grid_gong();

    const std::string& file_grid() const { return file_grid_; }
    // The flips made since the file was opened: the grid and the turn follow them.
    const Mirror& mirror() const { return mirror_; }
    // The current image (picture orientation); the turn leaves it unturned.
    const cv::Mat& img_grid() const { return img_grid_; }
    const cv::Mat& img_grid_orig() const { return img_grid_orig_; }
    // The grid on the view, when one is drawn.
    const std::optional<GridOverlay>& overlay() const { return overlay_; }
    // Every overlay item on the view.
    const std::vector<QGraphicsItem*>& plotitem() const { return plotitem_; }
    // True while the GONG listing or image is being fetched.
    bool gongPending() const { return !gongReply_.isNull() || !gongImageReply_.isNull(); }
    // The GONG picture fetched for the open file (empty before), and whether it is shown.
    const cv::Mat& gongPicture() const { return gongPicture_; }
    bool gongShown() const;
    // Switches the view between the open picture and the GONG picture (the blink button).
    void grid_gong_blink();
    // What opens an address in the user's browser (QDesktopServices by default; tests replace it).
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { openUrl_ = std::move(opener); }

private:
    void removeOverlay();
    // The fetched picture (read from `path`) becomes the one to blink with, and is shown.
    void useGong(const cv::Mat& picture, const std::string& path);
    // Back to the open picture when the GONG one is shown (before any other action).
    void leaveGong();
    void forgetGong();
    // The status bar's readout of the pixel under the pointer, with its heliographic coordinates
    // while a grid is drawn and the pointer is on its disk.
    void showPointer(QPointF scenePos);
    void drawOverlay(const GridOverlay& overlay, const GridColours& colours);

    ImageView* view_;
    QLabel* filename_lbl_;
    QLineEdit* date_text_;
    QLineEdit* angP_text_;
    QCheckBox* label_checkbox_;
    QCheckBox* Pdone_checkbox_;
    QComboBox* color_combo_;
    QPushButton* gong_btn_;
    QPushButton* gong_blink_btn_;
    QCheckBox* gong_browser_checkbox_;
    QPointer<QObject> gongReply_;       // the listing's reply while it is fetched
    QPointer<QObject> gongImageReply_;  // the image's, after it
    QNetworkAccessManager* network_ = nullptr;  // made at the first look-up
    cv::Mat gongPicture_;                 // as read from the cache
    std::optional<DiskGeometry> gongDisk_;
    cv::Mat shownBeforeGong_;             // the open picture as the view showed it
    bool turned_ = false;                 // the view shows the picture turned by P
    bool gongScaled_ = false;             // the GONG picture shown is at the open disk's scale
    std::function<bool(const QUrl&)> openUrl_;

    std::string file_grid_;
    FitsHeader hdr_;
    cv::Mat img_grid_;
    cv::Mat img_grid_orig_;
    std::vector<QGraphicsItem*> plotitem_;
    Mirror mirror_;                       // flips since the file was opened (or undo)
    std::optional<GridOverlay> overlay_;  // the grid on the view, for the saved picture
    GridColours colours_ = grid_colours(0);
};

}  // namespace pel::grid
