#pragma once
// A list of input files together with the folder it was made from: the folder of the images
// chosen in an open dialog, of a selection list file, or of a listed directory. Everything done
// to the list afterwards belongs in that folder: showing and flipping its images, saving it as
// a selection list, the outputs of a run on it and the ORVA logs looked up beside its scans.
// The window's working directory moves on whenever another tab opens a file; the list does not.

#include <cstddef>
#include <string>
#include <vector>

namespace pel {

struct FileList {
    std::string folder;              // "" while nothing has been opened
    std::vector<std::string> paths;  // full paths, in list order

    // Files chosen together; the folder is that of the first.
    static FileList of_paths(std::vector<std::string> paths);
    // Names of files in a folder (the lines of a selection list, a directory listing).
    static FileList in_folder(std::string folder, const std::vector<std::string>& names);

    // The path of a name of this list's folder.
    std::string path_of(const std::string& name) const;
    // The short names of the paths, in order.
    std::vector<std::string> names() const;

    bool empty() const { return paths.empty(); }
    std::size_t size() const { return paths.size(); }
};

}  // namespace pel
