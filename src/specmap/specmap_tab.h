#pragma once
// The spectral map tab: the annotated atlas of the solar spectrum, the colour strip of the
// visible range above it, and the locator that finds where a recorded spectrum lies in the atlas.
//
// As the window starts, only the headers of the three atlas pictures are read: without them the
// tab cannot work, so a line says which file is missing or unreadable and the tab is disabled;
// the other tabs work. The pictures themselves are inflated when the tab is first shown (off the
// window's thread: the annotated atlas takes a good part of a second), not while the window
// starts.
// Locating reads the user's picture and matches its profile against the grey atlas as a job of
// the tab, so that a large picture does not hold the window; the atlas lines of the band found
// are listed with their rows in the picture. Beside the nine fixed places, a field takes any
// line of the atlas by name or any wavelength.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "specmap/line_list.h"
#include "specmap/locator.h"

class QCheckBox;
class QComboBox;
class QGraphicsItem;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pel {
class ImageView;
}

namespace pel::specmap {

class SpecmapTab : public app::TabController {
    Q_OBJECT
public:
    explicit SpecmapTab(app::TabContext& ctx);

    // ---- handlers
    void map_reset();
    void map_goto();
    void map_image_open();
    void map_localize();
    // The place typed in the jump field (a line of the atlas or a wavelength) shown and marked;
    // text that names neither is refused with a line.
    void map_jump();

    // ---- state, for tests
    bool atlasLoaded() const { return !atlas_.empty(); }
    int map_iw() const { return map_iw_; }
    int map_ih() const { return map_ih_; }
    int map_color_iw() const { return map_color_iw_; }
    int map_color_ih() const { return map_color_ih_; }
    const std::string& file_map() const { return file_map_; }
    QGraphicsItem* lineA() const { return lineA_; }
    QGraphicsItem* lineB() const { return lineB_; }
    // The red lines of the last location on the atlas (none after a location that found nothing).
    const std::vector<QGraphicsItem*>& redLines() const { return redLines_; }
    // The last location (height 0 before the first).
    const AtlasMatch& lastMatch() const { return match_; }
    // The atlas lines of the last location's band, as the tab lists them.
    const std::vector<BandLine>& bandLines() const { return bandLines_; }
    // The mark of the last place jumped to (a line named or typed), null before.
    QGraphicsItem* jumpMark() const { return jumpMark_; }
    app::TabJob* job() const { return job_; }

private:
    // Reads the headers of the three atlas pictures; false (the reason printed, the tab
    // disabled) when one is missing or not a picture.
    bool checkAtlas();
    // Reads the three atlas pictures as a job (the annotated one is large) and shows two of
    // them, once; when one cannot be read, the reason is printed and the tab disabled.
    void loadAtlas();
    // Puts the atlas pictures into the two views, once.
    void showAtlasPictures();
    void disableTab();
    // The annotated atlas from row `firstRow`, 1500 rows, columns 200 up to its width.
    void showAtlasRows(double firstRow);
    // The marks of a location: red lines on the atlas, white ones on the strip, the band found.
    void showMatch(const AtlasMatch& m);
    // Removes the marks of the last location.
    void clearMarks();
    // Shows the atlas about the wavelength `nm`, a mark beside it.
    void showWavelength(double nm);

    ImageView* ref_view_;
    ImageView* color_view_;
    QComboBox* goto_combo_;
    QLabel* file_name_lbl_;
    QLabel* img_to_find_lbl_;
    QLineEdit* pixel_size_text_;
    QCheckBox* flipud_checkbox_;
    QLabel* img_found_lbl_;
    QLineEdit* jump_text_;
    QTableWidget* lines_table_;
    std::vector<QWidget*> controls_;
    QPointer<QWidget> page_;  // the tab's page
    app::TabJob* job_ = nullptr;

    cv::Mat atlas_;      // sun_spectre.png, 8-bit grey: what locations match against
    cv::Mat annotated_;  // sun_spectre_annot_V2.png, red, green, blue
    cv::Mat strip_;      // sun_spectre_color.png, red, green, blue
    bool atlasUsable_ = false;   // the headers read: the pictures are inflated on first show
    bool atlasRequested_ = false;
    bool picturesShown_ = false;
    double pendingRow_ = 0;      // the atlas row a jump asked for before the pictures were read
    int map_iw_ = 0, map_ih_ = 0;
    int map_color_iw_ = 0, map_color_ih_ = 0;
    std::string file_map_;
    QGraphicsItem* lineA_ = nullptr;
    QGraphicsItem* lineB_ = nullptr;
    std::vector<QGraphicsItem*> redLines_;
    AtlasMatch match_;
    std::vector<SolarLine> lines_;  // the atlas's lines: the line table and the telluric ones
    std::vector<BandLine> bandLines_;
    QGraphicsItem* jumpMark_ = nullptr;
};

}  // namespace pel::specmap
