/*
 * SelectState keeps names_ and indices_ as parallel vectors of equal length, current_ and
 * reference_ as rows into them, and the picked names with the set added_ of names picked since
 * startSelection. Every call that rebuilds or reorders the list ends with resetViews, and
 * removeCurrent shifts both rows itself, which keeps them valid rows or both -1.
 */
#include "select/select_state.h"

#include <algorithm>
#include <stdexcept>

#include "core/file_names.h"
#include "select/quality.h"
#include "select/select_list.h"

namespace pel {

void SelectState::resetViews() {
    if (names_.empty()) {
        current_ = reference_ = -1;
    } else {
        reference_ = 0;
        current_ = names_.size() > 1 ? 1 : 0;
    }
}

void SelectState::setList(std::string folder, std::vector<std::string> names, std::vector<double> indices) {
    if (names.size() != indices.size()) throw std::invalid_argument("names and indices differ in number");
    folder_ = std::move(folder);
    names_ = std::move(names);
    indices_ = std::move(indices);
    resetViews();
}

void SelectState::clearList() {
    names_.clear();
    indices_.clear();
    resetViews();
}

bool SelectState::sortByQuality() {
    if (names_.empty()) return false;
    auto entries = make_quality_entries(names_, indices_);
    rank_by_quality(entries);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The entries hold copies of the names, so moving them back leaves names_ and indices_
        // paired in ranked order.
        names_[i] = std::move(entries[i].name);
        indices_[i] = entries[i].index;
    }
    resetViews();
    return true;
}

// On an empty list current_ is -1, so choose(0) fails against a size of 0.
bool SelectState::next() { return choose(current_ + 1); }

bool SelectState::previous() { return current_ > 0 && choose(current_ - 1); }

bool SelectState::choose(int row) {
    if (row < 0 || row >= size()) return false;
    current_ = row;
    return true;
}

bool SelectState::chooseName(const std::string& name) {
    for (int row = 0; row < size(); ++row)
        if (names_[row] == name) return choose(row);
    return false;
}

bool SelectState::setReference() {
    if (names_.empty()) return false;
    reference_ = current_;
    return true;
}

bool SelectState::addToSelection() {
    if (names_.empty()) return false;
    const std::string& name = names_[current_];
    // added_ is not emptied by clearSelection, so a name picked before a clear is refused again.
    if (!added_.insert(name).second) return false;
    if (selection_.empty()) selectionFolder_ = folder_;
    selection_.push_back(name);
    return true;
}

bool SelectState::removeCurrent() {
    if (names_.empty()) return false;
    const int row = current_;
    names_.erase(names_.begin() + row);
    indices_.erase(indices_.begin() + row);
    if (names_.empty()) {
        current_ = reference_ = -1;
        return true;
    }
    const int last = size() - 1;
    // Example: with five rows, reference 3 and current 1 removed, the reference scan moves to row
    // 2; removing the last row 4 while it is the reference leaves both at the new last row 3.
    if (reference_ > row) --reference_;  // the reference keeps its scan
    reference_ = std::min(reference_, last);
    current_ = std::min(row, last);
    return true;
}

void SelectState::startSelection() {
    selection_.clear();
    added_.clear();
}

void SelectState::clearSelection() { selection_.clear(); }

std::string SelectState::path(const std::string& name) const { return join_path(folder_, name); }

std::string SelectState::currentName() const { return names_.empty() ? std::string() : names_[current_]; }

std::string SelectState::referenceName() const { return names_.empty() ? std::string() : names_[reference_]; }

std::string SelectState::label(int row) const {
    if (row < 0 || row >= size()) return {};
    return names_[row] + " " + quality_text(indices_[row]);
}

}  // namespace pel
