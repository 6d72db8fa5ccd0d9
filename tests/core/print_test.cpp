#include <gtest/gtest.h>

#include <clocale>

#include "core/print.h"

using namespace pel;

TEST(Print, JoinsPartsBySingleSpacesWhateverTheLocale) {
    std::string out;
    auto old = setPrintSink([&](std::string_view t) { out += t; });
    // A French locale writes decimal commas in C's printf; our lines never do.
    const char* had = std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    print("radius : ", 512.5, 3, std::string("x"), 0.1, 1e-7, -2.0);
    if (had) std::setlocale(LC_NUMERIC, "C");
    setPrintSink(old);
    EXPECT_EQ(out, "radius :  512.5 3 x 0.1 1e-07 -2\n");
}
