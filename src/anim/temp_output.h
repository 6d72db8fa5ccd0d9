#pragma once
// An output file made under a temporary name in its own folder and renamed into place when
// complete, so that a stopped or failed creation leaves no partial file under the real name.

#include <string>

namespace pel {

class TempOutput {
public:
    explicit TempOutput(std::string target);
    ~TempOutput();  // removes the temporary file unless committed
    TempOutput(const TempOutput&) = delete;
    TempOutput& operator=(const TempOutput&) = delete;

    const std::string& temp() const { return temp_; }
    const std::string& target() const { return target_; }
    // Renames the temporary file to the target, replacing it. Throws IoError on failure.
    void commit();
    // Removes the temporary file.
    void discard();

private:
    std::string target_, temp_;
    bool done_ = false;
};

}  // namespace pel
