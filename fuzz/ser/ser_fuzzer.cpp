// libFuzzer harness of the SER reader (the step itself is in ser_fuzz_body.h, which a test of the
// normal suite runs too).
#include "common/scratch_file.h"
#include "ser_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pel::fuzz::silencePrinting();
    pel::ser::fuzz::exercise(data, size, pel::fuzz::scratchPath(".ser"));
    return 0;
}
