#pragma once
// The Magnet tab: the FITS scans of the right and left circular polarisation (each list keeps the
// folder its files were chosen from), the magnetogram run (magnet_run.h) as a job with a progress
// bar and a Stop button, the level of full colour of the colour magnetogram, and the result list;
// a file picked in any list is shown in the view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "core/file_list.h"
#include "magnet/magnet.h"

class QLineEdit;
class QListWidget;
class QProgressBar;

namespace pel {
class ImageView;
}

namespace pel::magnet {

struct MagnetRun;

class MagnetTab : public app::TabController {
public:
    explicit MagnetTab(app::TabContext& ctx);

    // Handlers of the tab's widgets.
    void mag_droite_open();
    void mag_gauche_open();
    void mag_open();
    void mag_go();
    void mag_droite_list_sel_changed();
    void mag_gauche_list_sel_changed();
    void mag_results_list_sel_changed();
    // The colour level field edited: the colour picture of the last run is drawn again with it.
    void mag_clip_changed();
    // Shows one FITS file as the FITS reader gives it (the picture upright); false, with the
    // reason printed, when it cannot be read.
    bool mag_display_fits(const std::string& file_name);

    const FileList& file_polar_droite() const { return droite_; }
    const FileList& file_polar_gauche() const { return gauche_; }
    const std::string& racine_droite() const { return racine_droite_; }
    const std::string& racine_gauche() const { return racine_gauche_; }
    const std::vector<std::string>& file_results() const { return file_results_; }
    // The tab's job (the computation and the writing of its results).
    app::TabJob* job() const { return job_; }

private:
    void showInput(QListWidget* list, const FileList& files);
    void showResults(const MagnetRun& run);
    // The level typed in the colour level field: an empty optional for the default, nullopt
    // (with a line) for text that is not a level.
    std::optional<std::optional<double>> typedClip() const;
    void showClip(double level);

    QListWidget* droiteList_;
    QListWidget* gaucheList_;
    QListWidget* resultsList_;
    ImageView* view_;
    QProgressBar* progress_;
    QLineEdit* clipText_;
    app::TabJob* job_ = nullptr;

    std::string polar_ = "droite";  // the list the open dialog fills
    FileList droite_, gauche_;
    std::string resultsFolder_;  // folder of the list opened last: the results are written there
    std::string racine_droite_, racine_gauche_;
    std::vector<std::string> file_results_;
    // The arrays of the last run, lent to the next (one run at a time).
    std::shared_ptr<MagnetBuffers> buffers_ = std::make_shared<MagnetBuffers>();
};

}  // namespace pel::magnet
