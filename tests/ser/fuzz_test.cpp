// Randomized headers and sizes through the reader (the same step the libFuzzer harness runs).

#include <gtest/gtest.h>

#include <random>

#include "../../fuzz/ser/ser_fuzz_body.h"
#include "common/temp_dir.h"
#include "ser_fixtures.h"

namespace {

using pel::testing::SerBytes;

std::string seed(std::uint32_t w, std::uint32_t h, std::uint32_t depth, std::uint32_t count, std::uint32_t color,
                 bool trailer) {
    SerBytes b;
    b.width = w, b.height = h, b.depth = depth, b.count = count, b.colorId = color;
    return pel::testing::serFile(b, -1, trailer ? std::vector<std::uint64_t>(count, 7) : std::vector<std::uint64_t>{});
}

TEST(SerFuzz, MutatedHeadersNeverCrash) {
    const std::vector<std::string> seeds = {seed(5, 4, 8, 3, 0, false), seed(7, 3, 16, 4, 0, true),
                                            seed(3, 2, 16, 2, 100, false), seed(4, 4, 8, 2, 9, true)};
    const std::uint32_t interesting[] = {0, 1, 2, 8, 9, 16, 19, 20, 100, 101, 0x7fffffff, 0x80000000, 0xffffffff};
    const std::uint64_t numericOffsets[] = {14, 18, 22, 26, 30, 34, 38};
    pel::testing::TempDir dir;
    const std::string scratch = dir.file("fuzz.ser");
    std::mt19937_64 rng(20261214);
    int opened = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::string bytes = seeds[rng() % seeds.size()];
        const int mutations = 1 + static_cast<int>(rng() % 4);
        for (int m = 0; m < mutations; ++m) {
            switch (rng() % 6) {
                case 0: {  // an interesting number in a numeric field
                    const std::uint64_t off = numericOffsets[rng() % 7];
                    const std::uint32_t v = interesting[rng() % std::size(interesting)];
                    for (int i = 0; i < 4; ++i) bytes[off + i] = static_cast<char>(v >> (8 * i));
                    break;
                }
                case 1:  // random bytes anywhere
                    for (int i = 0; i < 4; ++i) bytes[rng() % bytes.size()] = static_cast<char>(rng());
                    break;
                case 2:  // cut the file short
                    bytes.resize(rng() % (bytes.size() + 1));
                    break;
                case 3:  // garbage at the end
                    bytes.append(rng() % 64, static_cast<char>(rng()));
                    break;
                case 4: {  // a text field of NULs or of bytes that are not UTF-8
                    const std::uint64_t starts[] = {0, 42, 82, 122};
                    const std::uint64_t off = starts[rng() % 4];
                    const char fill = rng() % 2 ? '\0' : '\xff';
                    for (std::uint64_t i = off; i < std::min<std::uint64_t>(off + 14, bytes.size()); ++i) bytes[i] = fill;
                    break;
                }
                default:  // a small frame count against the data
                    if (bytes.size() > 41) bytes[38] = static_cast<char>(rng() % 8);
                    break;
            }
            if (bytes.empty()) break;
        }
        opened += pel::ser::fuzz::exercise(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), scratch);
    }
    EXPECT_GT(opened, 100);  // the mutations leave many readable recordings, not only refusals
}

}  // namespace
