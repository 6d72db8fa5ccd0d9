#pragma once
// The state of the selection tab without its widgets: the listed scans with their quality
// indices, the scan in the reference view and the one under examination, and the names picked
// for the selection list. The tab maps buttons to these calls and, after each, shows
// referenceName() and currentName() in its two views and the labels of those rows.
//
// Invariant: with an empty list current() and reference() are -1; otherwise both are rows of the
// list. No call, in any order, on a list of any length, leaves it otherwise.
//
// The names are those of files in the list's folder, the folder it was listed or read from; the
// picked names keep the folder they were picked in. Both stay when another tab moves the
// window's working directory: the files shown, flipped and saved are this list's.
//
// The tab's handlers map onto it so (paths are the list's folder joined with the names):
//   select_open_dir_clicked      clearList, startSelection, list_images, compute_quality_indices, setList
//   select_pattern_clicked       clearList, clearSelection, then the same listing of folder() and setList
//   sort_files_name              clearList, the same listing of folder() and setList
//   sort_files_IQ                sortByQuality
//   select_next_clicked / select_prev_dir_clicked / select_file_item_clicked
//                                next / previous / choose(row)
//   select_selfile_item_clicked  chooseName
//   select_ref_clicked           setReference
//   select_log_clicked           addToSelection
//   select_remove_clicked        removeCurrent
//   select_new_base              selection() in selectionFolder() -> compute_quality_indices -> setList
//                                (when not empty)
//   select_open_list             clearList, read_selection_list, compute_quality_indices, setList
//   select_save_list             save_selection_list(selectionFolder(), selection())
//   select_clear_sel             clearSelection
//   select_flip_hb / select_flip_dg
//                                flip_image_file(path of currentName(), TopBottom / LeftRight)

#include <string>
#include <unordered_set>
#include <vector>

namespace pel {

class SelectState {
public:
    // Replaces the listed scans (a rebuild): names of files in `folder` with their indices, same
    // number (throws std::invalid_argument otherwise). Two or more: the reference is row 0 and
    // row 1 is under examination. One: it is both. None: the list is empty. The selection is
    // not touched.
    void setList(std::string folder, std::vector<std::string> names, std::vector<double> indices);
    // Empties the listed scans; the folder stays (a new pattern lists it again), and so does
    // the selection.
    void clearList();

    // Reorders the list best first (rank_by_quality) without computing the indices again;
    // reference row 0, row 1 under examination. False (nothing changes) when the list is empty.
    bool sortByQuality();

    // Moves the examination to the following / preceding row; false at either end.
    bool next();
    bool previous();
    // Puts a row under examination; false for a row outside the list.
    bool choose(int row);
    // Puts the first row of that exact name under examination; false when no row has it.
    bool chooseName(const std::string& name);

    // The scan under examination becomes the reference; false when the list is empty.
    bool setReference();

    // Appends the examined name to the selection unless it was added since the last
    // startSelection(); false when nothing was added (empty list, or added before, even if
    // the selection was cleared since). The first name of an empty selection gives it the
    // list's folder.
    bool addToSelection();

    // Removes the examined row from the list (the file stays). The row that follows takes its
    // place under examination; after the last row, the new last one. When it was the
    // reference, the following scan becomes the reference too; a reference further down keeps
    // its scan. False when the list is empty.
    bool removeCurrent();

    // A fresh selection for a newly opened directory: empties the selection and forgets which
    // names were added.
    void startSelection();
    // Empties the selection shown; names added before still cannot be added again.
    void clearSelection();

    // The folder of the listed names ("" before the first list) and a name's path in it.
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const;
    // The folder of the picked names: that of the list the first of them was picked from;
    // the list's folder while nothing is picked.
    const std::string& selectionFolder() const { return selection_.empty() ? folder_ : selectionFolder_; }

    int size() const { return static_cast<int>(names_.size()); }
    bool empty() const { return names_.empty(); }
    const std::vector<std::string>& names() const { return names_; }
    const std::vector<double>& indices() const { return indices_; }
    int current() const { return current_; }
    int reference() const { return reference_; }
    // "" when the list is empty.
    std::string currentName() const;
    std::string referenceName() const;
    // The label of a row: its name, a space, its index ("" outside the list).
    std::string label(int row) const;
    // The names picked, in order: what a saved selection list holds and what a new base list
    // is built from.
    const std::vector<std::string>& selection() const { return selection_; }

private:
    void resetViews();

    std::string folder_;
    std::vector<std::string> names_;
    std::vector<double> indices_;
    int current_ = -1;
    int reference_ = -1;
    std::vector<std::string> selection_;
    std::string selectionFolder_;
    std::unordered_set<std::string> added_;
};

}  // namespace pel
