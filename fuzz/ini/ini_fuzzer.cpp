// libFuzzer harness of the ini file reader. Whatever a file holds, a load that succeeds must
// give a text that the next start reads back as the same mapping: the ini file is written at
// quit, and a text that cannot be read again would lose the user's settings.
#include <cstdlib>

#include "app/ini_file.h"
#include "common/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::app::IniFile ini;
    if (!ini.load(pel::fuzz::scratchFile(data, size, "_ini.yaml"))) return 0;
    (void)ini.value("working_dir");
    (void)ini.value("lang", "Fr");
    ini.set("lang", "En");
    const std::string text = ini.text();

    pel::app::IniFile again;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!again.load(pel::fuzz::scratchFile(bytes, text.size(), "_ini.yaml")) || again.text() != text) {
        std::fprintf(stderr, "ini text not read back:\n%s\nread back as:\n%s\n", text.c_str(), again.text().c_str());
        std::abort();
    }
    return 0;
}
