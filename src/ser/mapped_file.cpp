#include "ser/mapped_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/errors.h"

namespace pel::ser {

MappedFile::MappedFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw IoError("cannot open " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw IoError("cannot read " + path + ": " + std::strerror(err));
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
    if (size_ > 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED) {
            const int err = errno;
            ::close(fd);
            throw IoError("cannot map " + path + ": " + std::strerror(err));
        }
        data_ = static_cast<const std::uint8_t*>(p);
    }
    fd_ = fd;
}

MappedFile::~MappedFile() {
    if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
    if (fd_ >= 0) ::close(fd_);
}

bool MappedFile::holds(std::uint64_t end) const {
    if (end > size_) return false;
    struct stat st {};
    return ::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) >= end;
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
