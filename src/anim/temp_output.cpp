/*
 * Builds a hidden sibling name for the output and then either renames that file onto the target
 * (commit) or deletes it (discard); done_ makes whichever comes first final, so the destructor's
 * discard does nothing after a commit.
 */
#include "anim/temp_output.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "core/errors.h"

namespace pel {

namespace fs = std::filesystem;

TempOutput::TempOutput(std::string target) : target_(std::move(target)) {
    static std::atomic<unsigned> counter{0};
    const fs::path t(target_);
    // Example: the second TempOutput for "out/sun.mp4" in process 4242 gets
    // "out/.sun.tmp4242_1.mp4".
    temp_ = (t.parent_path() / ("." + t.stem().string() + ".tmp" + std::to_string(::getpid()) + "_" +
                                std::to_string(counter++) + t.extension().string()))
                .string();
}

TempOutput::~TempOutput() { discard(); }

void TempOutput::commit() {
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
        discard();
        throw IoError("cannot write " + target_ + ": " + ec.message());
    }
    done_ = true;
}

void TempOutput::discard() {
    if (done_) return;
    std::error_code ec;
    fs::remove(temp_, ec);
    done_ = true;
}

}  // namespace pel
