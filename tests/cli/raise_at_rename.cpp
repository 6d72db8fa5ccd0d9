// Preloaded into pelorin-cli by signals_during_write.sh: the first time the program puts one of
// its temporary files in place (a rename from a ".pelorin-tmp-" name), the signal named by
// PELORIN_TEST_SIGNAL (INT or TERM) is raised instead, as if the user pressed Ctrl-C or the
// system stopped the program in the middle of writing.

#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

extern "C" int rename(const char* from, const char* to) {
    using Rename = int (*)(const char*, const char*);
    static const auto real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    const char* which = std::getenv("PELORIN_TEST_SIGNAL");
    if (which && std::strstr(from, ".pelorin-tmp-")) std::raise(std::strcmp(which, "TERM") == 0 ? SIGTERM : SIGINT);
    return real(from, to);
}
