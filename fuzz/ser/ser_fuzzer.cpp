// libFuzzer harness of the SER reader: build with fuzz/ser/CMakeLists.txt (clang), run
//   ./ser_fuzzer -max_len=4096 corpus/
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ser_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string scratch = [] {
        static std::string path = "/tmp/pelorin_ser_fuzz_" + std::to_string(::getpid()) + ".ser";
        std::atexit([] { std::remove(path.c_str()); });
        return path;
    }();
    pel::ser::fuzz::exercise(data, size, scratch);
    return 0;
}
