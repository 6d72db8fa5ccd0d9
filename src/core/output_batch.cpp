/*
 * Keeps one TempOutput per staged target, owned in a vector, so uncommitted temporaries go with
 * the batch. commit first checks that every temporary exists as a regular file, then commits each
 * in staging order.
 */
#include "core/output_batch.h"

#include <filesystem>

#include "core/errors.h"
#include "core/temp_output.h"

namespace pel {

OutputBatch::OutputBatch() = default;
OutputBatch::~OutputBatch() = default;

std::string OutputBatch::stage(const std::string& target) {
    outputs_.push_back(std::make_unique<TempOutput>(target));
    return outputs_.back()->temp();
}

void OutputBatch::commit() {
    // Every file complete before the first goes in place.
    for (const auto& out : outputs_) {
        std::error_code ec;
        // A staged name that was never written leaves no regular file, so the batch throws before
        // any rename happens.
        if (!std::filesystem::is_regular_file(out->temp(), ec)) throw IoError("cannot write " + out->target());
    }
    for (auto& out : outputs_) out->commit();
}

std::vector<std::string> OutputBatch::targets() const {
    std::vector<std::string> t;
    for (const auto& out : outputs_) t.push_back(out->target());
    return t;
}

}  // namespace pel
