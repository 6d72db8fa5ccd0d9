// libFuzzer harness of the GONG look-up: the listing page a server sends, and the date and host
// settings (the page's first two lines). What the page names is opened in the browser, so a
// name that gets through must be an archive image name in the day's folder.
#include <cstdlib>

#include "grid/gong.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    const auto lf = page.find('\n');
    const std::string date = page.substr(0, lf);
    for (const std::string& when : {date, std::string("2026-09-08T12:00")}) {
        try {
            const std::string name = pel::grid::gong_nearest_image(page, when).name;
            if (name.size() != 20 || name.find_first_not_of("0123456789", 0) != 14 || name.substr(15) != "h.jpg")
                std::abort();
        } catch (const pel::grid::GongError&) {
        }
    }
    const std::string host = lf == std::string::npos ? std::string() : page.substr(lf + 1, page.find('\n', lf + 1) - lf - 1);
    try {
        const std::string url = pel::grid::gong_listing_url(date, host);
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) std::abort();
    } catch (const pel::grid::GongError&) {
    }
    if (pel::grid::printable(page).find('\n') != std::string::npos) std::abort();
    return 0;
}
