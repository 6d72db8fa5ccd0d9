/*
 * Checks two things: listing a folder's files by a shell-style pattern, and ranking quality
 * entries best first by their numeric index.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "select/select_list.h"

namespace {

TEST(SelectList, ListsMatchingFilesSortedByName) {
    pel::testing::TempDir dir;
    for (const char* name : {"c_disk.png", "a_disk.png", "B_disk.png", "b_disk.png", "a_clahe.png", "A_DISK.PNG",
                             "notes.txt", ".hidden_disk.png"})
        dir.write(name, "x");
    std::filesystem::create_directory(dir.path() / "sub_disk.png");

    // Only regular files whose names match are kept. The folder sub_disk.png, notes.txt and the
    // upper-case A_DISK.PNG are left out, but the dot file stays. The order follows byte value, so
    // the dot and the capital come before the lower-case names.
    EXPECT_EQ(pel::list_images(dir.path().string(), "*_disk.png"),
              (std::vector<std::string>{".hidden_disk.png", "B_disk.png", "a_disk.png", "b_disk.png", "c_disk.png"}));
    EXPECT_EQ(pel::list_images(dir.path().string(), "[ab]_*.png"),
              (std::vector<std::string>{"a_clahe.png", "a_disk.png", "b_disk.png"}));
    // A pattern that matches nothing gives an empty list, not an error; only a folder that does
    // not exist throws.
    EXPECT_TRUE(pel::list_images(dir.path().string(), "*_protus.png").empty());
    EXPECT_THROW(pel::list_images(dir.file("nowhere"), "*.png"), pel::IoError);
}

TEST(SelectList, RanksByNumericIndexBestFirst) {
    struct Case {
        std::vector<pel::QualityEntry> in;
        std::vector<std::string> out;
    };
    // Each case gives the entries in and the names expected after ranking: by index descending,
    // ties by name descending, and -1 after every measured value, including 0.
    const Case cases[] = {
        // Numbers, not texts: 105 is sharper than 95.
        {{{95, "a"}, {105, "b"}, {12, "c"}}, {"b", "a", "c"}},
        // Equal indices: names descending.
        {{{40, "a_disk.png"}, {40, "b_disk.png"}, {41, "c_disk.png"}}, {"c_disk.png", "b_disk.png", "a_disk.png"}},
        // What could not be measured comes last, after a real 0.
        {{{-1, "z"}, {0, "a"}, {-1, "m"}, {7, "b"}}, {"b", "a", "z", "m"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        auto entries = c.in;
        pel::rank_by_quality(entries);
        std::vector<std::string> names;
        for (const auto& e : entries) names.push_back(e.name);
        EXPECT_EQ(names, c.out);
    }
}

}  // namespace
