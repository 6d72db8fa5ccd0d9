// libFuzzer harness of the readers of ORVA's scan logs: the disk and box lines, the observation
// time, and the name rules that lead from an image to its log (on the input's first line).
#include "common/scratch_file.h"
#include "core/errors.h"
#include "core/orva.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::fuzz::silencePrinting();
    const std::string& log = pel::fuzz::scratchFile(data, size, "_log.txt");
    const pel::LogGeometry g = pel::decode_log(log);
    for (const std::string* field : {&g.cx, &g.cy, &g.sr, &g.ay1, &g.ay2, &g.ax1, &g.ax2}) {
        try {
            (void)pel::LogGeometry::asInt(*field);
        } catch (const pel::IoError&) {
        }
        try {
            (void)pel::LogGeometry::asDouble(*field);
        } catch (const pel::IoError&) {
        }
    }
    (void)pel::get_serialtime_from_log(log);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string name = text.substr(0, text.find('\n'));
    (void)pel::get_baseline(name);
    (void)pel::ser_to_image_base(name);
    (void)pel::log_name_for_image(name, "/tmp");
    return 0;
}
