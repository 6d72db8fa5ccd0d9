// pelorin-cli ser info | trim | extract: SER recordings from the command line.

#include <algorithm>
#include <cstdio>

#include "cli/cli.h"
#include "core/file_names.h"
#include "core/print.h"
#include "ser/ser_recording.h"
#include "ser/serfile.h"

namespace {

using namespace pel::ser;

// Header text (UTF-8, as read) as a terminal can show it: control bytes as \xNN.
std::string shown(const std::string& text) {
    // Bytes of 0x80 and above pass unchanged, so UTF-8 sequences stay whole; only bytes below 0x20
    // and 0x7F are escaped, so a tab (0x09) prints as \x09.
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out += static_cast<char>(c);
        } else {
            // "\xNN" takes four characters plus the terminating NUL, which fits in eight.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    return out;
}

// A stamp prints as its raw tick count, followed by ser_time_text's reading of it in parentheses.
std::string stampText(std::uint64_t ticks) { return std::to_string(ticks) + " (" + ser_time_text(ticks) + ")"; }

// The arguments after the sub-command, `count` of them; --png and --fits belong to extract only.
const std::vector<std::string>& operands(const std::vector<std::string>& rest, std::size_t count,
                                         const pel::cli::Args& args, bool extract = false) {
    // info and trim refuse --png and --fits; when both are given, the message names png.
    if (!extract && (args.flag("png") || args.flag("fits")))
        throw pel::cli::UsageError(std::string("unknown option --") + (args.flag("png") ? "png" : "fits"));
    // The count must match exactly; one operand more or less is a usage error, not a silent
    // truncation.
    if (rest.size() != count) throw pel::cli::UsageError("wrong number of arguments");
    return rest;
}

int runInfo(const std::vector<std::string>& rest, const pel::cli::Args& args) {
    const std::string path = operands(rest, 1, args)[0];
    Serfile ser(path);
    // The recording is checked before any header field is printed.
    check_ser_recording(ser);
    const SerHeader& h = ser.getHeader();
    pel::print("file :", path);
    for (const auto& f : kSerFields) {
        const std::string label = std::string(f.name) + " :";
        // A field that header_number cannot give falls back to 0, so it prints as 0.
        const std::uint64_t v = header_number(h, f.name).value_or(0);
        // Text fields print their string with control bytes escaped; 8-byte fields that are
        // non-zero print as stamps; anything else prints as a plain number, including a zero
        // 8-byte field.
        if (f.text)
            pel::print(label, shown(header_text(h, f.name)));
        else if (f.width == 8 && v)
            pel::print(label, stampText(v));
        else
            pel::print(label, v);
    }
    const SerGeometry g = ser.geometry();
    pel::print("frames :", ser.getLength());
    // A planes value of 1 prints as mono and any other count as colour; bytesPerSample 2 prints as
    // 16-bit samples.
    pel::print("frame :", std::to_string(g.width) + " x " + std::to_string(g.height) + ",",
               g.planes == 1 ? "mono," : "colour (3 planes),",
               std::to_string(g.bytesPerSample * 8) + "-bit samples,", g.frameBytes, "bytes");
    // sizeProblem is empty when the header agrees with the file's size, so nothing is printed in
    // that case.
    const std::string problem = ser.sizeProblem();
    if (!problem.empty()) pel::print(problem);
    pel::print("trailer :", ser.trail().empty() ? "no" : "yes");
    // The first and last trailer stamps are read only when the trailer is non-empty, since front()
    // and back() on an empty one are not allowed.
    if (!ser.trail().empty()) {
        pel::print("first timestamp :", stampText(ser.trail().front()));
        pel::print("last timestamp :", stampText(ser.trail().back()));
    }
    // Frame 0 is read only when the file holds at least one frame in full and frames have a size.
    // A FrameError is printed, yet info still exits 0.
    if (ser.framesHeld() > 0 && g.frameBytes > 0) {
        try {
            const cv::Mat f0 = ser.frameView(0);
            double lo = 0, hi = 0;
            // minMaxLoc takes one channel; reshape(1) views a colour frame as a single plane, so
            // the range covers every sample.
            cv::minMaxLoc(f0.reshape(1), &lo, &hi);
            pel::print("frame 0 : min", static_cast<long long>(lo), "max", static_cast<long long>(hi));
        } catch (const FrameError& e) {
            pel::print(e.what());
        }
    }
    return 0;
}

int runTrim(const std::vector<std::string>& rest, const pel::cli::Args& args) {
    const auto& p = operands(rest, 4, args);
    // check_trim_fields gives no value when FIRST or LAST cannot be read as a frame number; that
    // is a usage error.
    const auto range = check_trim_fields(p[2], p[3]);
    if (!range) throw pel::cli::UsageError("FIRST and LAST are frame numbers from 1");
    // OUT must differ from IN before IN is opened, or the recording would be written over while
    // being read.
    pel::check_output_not_input(p[1], {p[0]});
    auto rec = SerRecording::open(p[0]);
    // Example: 5 to 1000 on a 200-frame file becomes 5 to 200, and "range : 5 200" is printed.
    const TrimRange clamped = clamp_trim_range(*range, static_cast<std::uint64_t>(rec->frameCount()));
    if (clamped.first != range->first || clamped.last != range->last)
        pel::print("range :", clamped.first, clamped.last);
    // A range without a frame is refused before OUT is touched.
    const auto frames = check_trim_range(*rec, clamped);
    // When the clamped range holds no frame, the command exits 1 and OUT is left untouched.
    if (!frames) return 1;
    ser_trim_save(*rec, p[1], *frames);
    return 0;
}

int runExtract(const std::vector<std::string>& rest, const pel::cli::Args& args) {
    const auto& p = operands(rest, 1, args, true);
    // Giving both flags or neither is the same usage error.
    if (args.flag("png") == args.flag("fits")) throw pel::cli::UsageError("give one of --png and --fits");
    Serfile ser(p[0]);
    check_ser_recording(ser);
    if (args.flag("png"))
        extract_png(ser);
    else
        extract_fit(ser);
    // Frames announced and none held (the reason was printed): nothing was extracted.
    return ser.framesHeld() == 0 && ser.getLength() > 0 ? 1 : 0;
}

int runSer(const pel::cli::Args& args) {
    const auto& argv = args.positional();
    // The sub-command is the first positional argument; everything after it goes to the chosen
    // runner.
    if (argv.empty()) throw pel::cli::UsageError("missing sub-command: info, trim or extract");
    const std::string sub = argv[0];
    const std::vector<std::string> rest(argv.begin() + 1, argv.end());
    // Only InputError is caught here. UsageError and other failures go on to the caller.
    try {
        if (sub == "info") return runInfo(rest, args);
        if (sub == "trim") return runTrim(rest, args);
        if (sub == "extract") return runExtract(rest, args);
    } catch (const InputError& e) {
        // The format's own message says nothing of the file: name it.
        const std::string file = rest.empty() ? std::string() : sub == "trim" ? rest.front() : rest.back();
        // The file is named only when the format's message does not already contain it. For trim
        // that file is IN (the first operand); info and extract have only one.
        if (e.message().find(file) != std::string::npos)
            pel::print(e.expression() + " :", e.message());
        else
            pel::print(e.expression() + " :", e.message(), file);
        return 1;
    }
    // This is reached only when the sub-command matches none of the three names.
    throw pel::cli::UsageError("unknown sub-command '" + sub + "'");
}

// Registers runSer under the command name "ser".
pel::cli::Runner reg{"ser", runSer};

}  // namespace
