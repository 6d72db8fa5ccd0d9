#pragma once
// A whole file mapped read-only into memory, and cv::Mat views that keep the mapping alive.
//
// A spectroheliograph scan is often several gigabytes: frames are handed out as views on the
// mapping instead of being copied. The pages are only read from disk when a frame is touched.

#include <QFile>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <opencv2/core.hpp>
#include <string>

namespace pel::ser {

class MappedFile {
public:
    // Maps the whole file read-only. Throws IoError naming the file when it cannot be opened
    // or mapped. An empty file gives an empty mapping (data() null, size() 0).
    explicit MappedFile(const std::string& path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const std::uint8_t* data() const { return data_; }
    // The open file itself: it stays this file even when the path is given to another one since.
    int descriptor() const { return file_.handle(); }
    std::uint64_t size() const { return size_; }
    // True while the file on disk still holds `end` bytes. Touching a mapped page beyond the end
    // of a file that another program cut short would kill the process (SIGBUS): readers check
    // before they hand out a view.
    bool holds(std::uint64_t end) const;

private:
    // Qt maps the file the way each desktop system does it (mmap, or CreateFileMapping and
    // MapViewOfFile on Windows) and unmaps it when the file object goes.
    mutable QFile file_;
    mutable std::mutex sizeMutex_;  // QFile is not to be asked from two threads at once
    const std::uint8_t* data_ = nullptr;
    std::uint64_t size_ = 0;
};

// A 2-D view of `rows` x `cols` elements of `type` starting at `offset` in the mapping.
// The returned Mat holds a reference to the mapping, so it stays valid however long it lives,
// even after the object that made it is gone. The memory is read-only: clone() before writing
// into it (an in-place write would fault). The caller checks that the range lies in the file.
cv::Mat mapped_view(const std::shared_ptr<const MappedFile>& file, std::uint64_t offset, int rows, int cols, int type);

}  // namespace pel::ser
