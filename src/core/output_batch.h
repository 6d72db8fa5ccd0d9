#pragma once
// The files of one run put in place together: each is written under a temporary name beside
// its target (see temp_output.h), and only once the last one is complete are they all renamed
// into place. A run that fails, is stopped or killed half-way leaves every earlier result whole
// and no new one beside it: never some outputs new and others old.
//
//     OutputBatch batch;
//     save_fits_image(batch.stage(dir + "/mag_s.fits"), ...);   // throws before writing anything
//     write_image(batch.stage(dir + "/mag_s.png"), ...);         // when a target is not writable
//     batch.commit();                                            // all renamed, in staging order

#include <memory>
#include <string>
#include <vector>

namespace pel {

class TempOutput;

class OutputBatch {
public:
    OutputBatch();
    ~OutputBatch();  // removes the staged files not committed
    OutputBatch(const OutputBatch&) = delete;
    OutputBatch& operator=(const OutputBatch&) = delete;

    // The name to write `target` under until commit: a temporary file beside it, with its
    // extension. Throws IoError when the target could not be replaced (a folder, a missing or
    // write-protected folder, a write-protected file), before anything is written.
    std::string stage(const std::string& target);
    // Renames every staged file onto its target, in staging order. Throws IoError, renaming
    // nothing, when one is missing (its writer did not write it); IoError when a rename fails.
    void commit();
    // The targets staged so far.
    std::vector<std::string> targets() const;

private:
    std::vector<std::unique_ptr<TempOutput>> outputs_;
};

}  // namespace pel
