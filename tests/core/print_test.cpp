#include <gtest/gtest.h>

#include <clocale>

#include "core/print.h"

using namespace pel;

TEST(Print, JoinsPartsBySingleSpacesWhateverTheLocale) {
    // A French locale writes decimal commas in C's printf; our lines never do. scripts/deps
    // installs the locale: without it this test would show nothing.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"), nullptr)
        << "the locale fr_FR.UTF-8 is missing (scripts/deps installs it)";
    std::string out;
    auto old = setPrintSink([&](std::string_view t) { out += t; });
    print("radius : ", 512.5, 3, std::string("x"), 0.1, 1e-7, -2.0);
    std::setlocale(LC_NUMERIC, "C");
    setPrintSink(old);
    EXPECT_EQ(out, "radius :  512.5 3 x 0.1 1e-07 -2\n");
}
