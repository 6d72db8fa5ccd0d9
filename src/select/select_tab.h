#pragma once
// The selection tab: browse the scans of a directory, rank them by their sharpness index,
// compare two side by side and pick the best ones into a selection list file that the stacking
// and animation tabs open. The list, the two rows shown and the picked names live in
// SelectState; this controller maps the tab's widgets onto it and shows what it holds.

#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "app/job.h"
#include "app/tab_context.h"
#include "select/flip_file.h"
#include "select/select_state.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace pel::select {

class SelectTab : public app::TabController {
    Q_OBJECT
public:
    explicit SelectTab(app::TabContext& ctx);

    // The tab's handlers, named as in the window's wiring.
    void select_open_dir_clicked();
    void select_pattern_clicked();
    void select_file_item_clicked();
    void select_selfile_item_clicked(QListWidgetItem* item);
    void select_ref_clicked();
    void select_log_clicked();
    void select_next_clicked();
    void select_prev_dir_clicked();
    void select_remove_clicked();
    void sort_files_IQ();
    void sort_files_name();
    void select_new_base();
    void select_open_list();
    void select_save_list();
    void select_clear_sel();
    void select_flip_hb();
    void select_flip_dg();

    // The tab's job (the quality indices of a listing).
    app::TabJob* job() const { return job_; }
    // The pattern last chosen in the combo box.
    const QString& select_pattern() const { return select_pattern_; }
    const SelectState& state() const { return state_; }

    // Pattern items of the combo box, ORVA's disk images first.
    static const std::vector<QString>& patterns();

private:
    // Lists `dir` with `pattern`, computes the indices and rebuilds; an empty list of that
    // folder when no name matches, the list as it was when the user stops the computation.
    void listDirectory(const std::string& dir, const QString& pattern);
    // Starts the tab's job: the indices of the names of `folder`, with a progress dialog whose
    // cancel stops it; the list of that folder is rebuilt from them when they are all there. A
    // stopped computation leaves the list as it was.
    void rebuild(const std::string& folder, std::vector<std::string> names);
    void showList(const std::string& folder, std::vector<std::string> names, std::vector<double> indices);
    // The folder a new pattern lists: the list's, or the working directory before any list.
    std::string listFolder() const;
    // Empties the listed scans and their list widget.
    void clearList();

    // Shows a scan of the list's folder in the reference view (viewport 0) or the examination
    // view (viewport 1); an empty name clears the view.
    void display_select_image_png(const std::string& name, int viewport);
    void showReference();
    void showCurrent();
    void markCurrentRow();
    void flip(FlipAxis axis);
    // A folder chosen in a dialog: the working directory moves there and the label shows it.
    void setWorkingDir(const std::string& dir);

    SelectState state_;
    QString select_pattern_;

    QPushButton* openDirBtn_;
    QComboBox* patternCombo_;
    QLabel* dirLbl_;
    QListWidget* filesList_;
    QListWidget* selList_;
    ImageView* refView_;
    ImageView* view_;
    QLabel* refLbl_;
    QLabel* curLbl_;
    app::TabJob* job_ = nullptr;
};

}  // namespace pel::select
