#include "ser/mapped_file.h"

#include <algorithm>

#include "core/errors.h"

namespace pel::ser {

MappedFile::MappedFile(const std::string& path) : file_(QString::fromStdString(path)) {
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw IoError("cannot open " + path + ": " + file_.errorString().toStdString());
    size_ = static_cast<std::uint64_t>(file_.size());
    if (size_ > 0) {
        data_ = file_.map(0, static_cast<qint64>(size_));
        if (!data_) throw IoError("cannot map " + path + ": " + file_.errorString().toStdString());
    }
}

MappedFile::~MappedFile() = default;

bool MappedFile::holds(std::uint64_t end) const {
    if (end > size_) return false;
    // The size on disk now, not when the file was opened (QFile asks the system each time).
    const std::lock_guard lock(sizeMutex_);
    return static_cast<std::uint64_t>(file_.size()) >= end;
}

namespace {

// An OpenCV allocator that never allocates: it only releases the reference to the mapping
// that a view carries when the last Mat sharing that view goes away.
class MappingRelease : public cv::MatAllocator {
public:
    cv::UMatData* allocate(int, const int*, int, void*, size_t*, cv::AccessFlag, cv::UMatUsageFlags) const override {
        return nullptr;
    }
    bool allocate(cv::UMatData*, cv::AccessFlag, cv::UMatUsageFlags) const override { return false; }
    void deallocate(cv::UMatData* u) const override {
        if (!u) return;
        delete static_cast<std::shared_ptr<const MappedFile>*>(u->userdata);
        delete u;
    }
};

const MappingRelease& releaser() {
    static const MappingRelease instance;
    return instance;
}

}  // namespace

cv::Mat mapped_view(const std::shared_ptr<const MappedFile>& file, std::uint64_t offset, int rows, int cols, int type) {
    if (rows <= 0 || cols <= 0) return cv::Mat(std::max(rows, 0), std::max(cols, 0), type);
    auto* start = const_cast<std::uint8_t*>(file->data() + offset);
    cv::Mat view(rows, cols, type, start);
    auto* u = new cv::UMatData(&releaser());
    u->data = u->origdata = start;
    u->size = view.total() * view.elemSize();
    u->refcount = 1;
    u->userdata = new std::shared_ptr<const MappedFile>(file);
    view.u = u;
    return view;
}

}  // namespace pel::ser
