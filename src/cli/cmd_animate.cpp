// An animation of a series of images: the frames resampled in time, the MP4 and the GIF, as the
// animation tab writes them.

#include <filesystem>
#include <sstream>

#include "anim/anim_create.h"
#include "anim/anim_frames.h"
#include "anim/anim_timing.h"
#include "cli/cli.h"
#include "core/file_names.h"
#include "core/print.h"

namespace {

using pel::cli::Args;
using pel::cli::UsageError;

// A whole number of at least 1, as the tab's field would hold it.
std::string countText(const Args& args, const std::string& name, long fallback) {
    // The field takes text, so the number is checked as an integer and then returned in decimal:
    // "--frames 0" is a usage error.
    const long v = args.integer(name).value_or(fallback);
    if (v < 1) throw UsageError("--" + name + " must be at least 1");
    return std::to_string(v);
}

// X,Y,W,H in whole pixels.
cv::Rect parseRoi(const std::string& text) {
    // "10,20,300,200" gives the rectangle at (10,20), 300 by 200. Three parts, an empty part or a
    // word is a usage error.
    std::vector<int> v;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) v.push_back(static_cast<int>(Args::toInteger(part, "--roi")));
    if (v.size() != 4 || v[0] < 0 || v[1] < 0 || v[2] < 1 || v[3] < 1)
        throw UsageError("--roi must be X,Y,W,H with X, Y >= 0 and W, H >= 1");
    return {v[0], v[1], v[2], v[3]};
}

int runAnimate(const Args& args) {
    args.expectPositional(1, -1);
    pel::AnimFields fields;
    fields.nbTotal = countText(args, "frames", 10);
    fields.fps = countText(args, "fps", 10);
    fields.dated = args.flag("dated");
    pel::AnimOptions opt;
    opt.scale = args.number("scale").value_or(1.0);
    // Written as a negation so that a NaN scale is rejected too.
    if (!(opt.scale > 0)) throw UsageError("--scale must be above 0");
    opt.baseName = args.value("name", "animation");
    if (const std::string fault = pel::anim_base_name_fault(opt.baseName); !fault.empty()) throw UsageError(fault);
    if (const auto roi = args.value("roi")) opt.roi = parseRoi(*roi);
    opt.registration = args.flag("register");
    opt.stamp = args.flag("stamp");
    // Without --crf the default held by AnimOptions is kept, and it is checked against 0..51 like
    // a given value.
    opt.crf = args.number("crf").value_or(opt.crf);
    if (!(opt.crf >= 0 && opt.crf <= 51)) throw UsageError("--crf must be between 0 and 51");

    std::vector<std::string> files;
    // Paths are made absolute and normalised. front() below has a file because expectPositional
    // demanded at least one.
    for (const auto& f : args.positional()) files.push_back(std::filesystem::absolute(f).lexically_normal().string());
    opt.workingDir = args.value("workdir", pel::get_dirpath(files.front()));
    if (!std::filesystem::is_directory(opt.workingDir)) throw UsageError("no folder " + opt.workingDir);

    const pel::AnimTiming timing = pel::anim_time_sample_validate(files, fields);
    // Not ready means the timing step already printed why; the exit status is 1, not a usage
    // error.
    if (!timing.ready()) return 1;  // its reason was printed
    const pel::AnimResult result = pel::anim_create(timing, opt);
    if (result.status != pel::AnimResult::Status::Done) return 1;
    return 0;
}

pel::cli::Runner reg{"animate", runAnimate};

}  // namespace
