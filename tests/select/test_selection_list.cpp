/*
 * Checks the plain-text selection lists. Saving writes one name per line to a file named after a
 * timestamp. Reading accepts CRLF line ends and blank lines, and refuses control bytes, over-long
 * lines and missing files. A list naming absent files still loads into SelectState, with -1 as
 * every index.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/selection_list.h"
#include "select/quality.h"
#include "select/select_state.h"

namespace {

using pel::testing::TempDir;

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(SelectionList, SavesOneNamePerLineAndReadsBack) {
    TempDir dir;
    const std::vector<std::string> names{"_sun_091521_disk.png", "nuit du 3 mai.png", "été_disk.png"};
    // The third argument is the timestamp: 1700000000 gives t1700000000_sel.txt, so two saves in
    // the same second share one file.
    const std::string path = pel::save_selection_list(dir.path().string(), names, 1700000000);
    EXPECT_EQ(path, dir.file("t1700000000_sel.txt"));
    EXPECT_EQ(contents(path), "_sun_091521_disk.png\nnuit du 3 mai.png\nété_disk.png\n");
    EXPECT_EQ(pel::read_selection_list(path), names);
    EXPECT_EQ(pel::selection_list_paths(path)[1], dir.file("nuit du 3 mai.png"));

    // A second save in the same second replaces the file; an empty selection writes an empty file.
    pel::save_selection_list(dir.path().string(), {}, 1700000000);
    EXPECT_EQ(contents(path), "");
    EXPECT_TRUE(pel::read_selection_list(path).empty());
}

TEST(SelectionList, ReadsListsWrittenElsewhere) {
    TempDir dir;
    EXPECT_EQ(pel::read_selection_list(dir.write("t1_sel.txt", "a.png\r\nb.png\r\n\nc.png")),
              (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    // The explicit length 8 keeps the NUL and the 0x01 byte in the string; the literal alone would
    // end at the NUL.
    EXPECT_THROW(pel::read_selection_list(dir.write("t2_sel.txt", std::string("a.png\n\0\x01", 8))), pel::IoError);
    // A line of 5000 characters makes the whole read fail rather than giving a shortened name.
    EXPECT_THROW(pel::read_selection_list(dir.write("t3_sel.txt", std::string(5000, 'x') + "\n")), pel::IoError);
    EXPECT_THROW(pel::read_selection_list(dir.file("t4_sel.txt")), pel::IoError);
}

TEST(SelectionList, ListNamingMissingFilesOpensWithoutIndices) {
    TempDir dir;
    const std::string path = dir.write("t5_sel.txt", "gone_1_disk.png\ngone_2_disk.png\n");
    const auto paths = pel::selection_list_paths(path);
    const auto indices = pel::compute_quality_indices(paths);
    EXPECT_EQ(indices, (std::vector<double>{-1, -1}));

    pel::SelectState s;
    s.setList(dir.path().string(), pel::read_selection_list(path), indices);
    // The current scan is the last one listed, gone_2_disk.png, and its label ends in -1 because
    // it could not be measured.
    EXPECT_EQ(s.label(s.current()), "gone_2_disk.png -1");
    // Sorting still reports true when every index is -1, and gone_2_disk.png ends first.
    EXPECT_TRUE(s.sortByQuality());
    EXPECT_EQ(s.names().front(), "gone_2_disk.png");
}

}  // namespace
