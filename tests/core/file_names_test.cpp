/*
 * Checks the path helpers: splitting a path into short name, folder and extension, agreeing on one
 * extension across a file list, replacing a file through a temporary file, substring replacement,
 * path joining, and refusing an output that resolves to one of the inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "core/file_names.h"
#include "core/print.h"

using namespace pel;

namespace {

struct NameCase {
    std::string path, shortName, dir, ext;
};

TEST(FileNames, Table) {
    // The extension is what follows the last dot in the whole path, not just the last component:
    // "old.dir/name" gives "dir/name", and "/data/sun/" has no dot and comes back whole. A file
    // directly under the root keeps "/" as its folder.
    const NameCase cases[] = {
        {"/data/sun/_sun01_disk.png", "_sun01_disk.png", "/data/sun", "png"},
        {"_sun01_disk.fits", "_sun01_disk.fits", "", "fits"},
        {"old.dir/name", "name", "old.dir", "dir/name"},
        {"/data/sun/", "", "/data/sun", "/data/sun/"},
        {"/a.b/c.tar.gz", "c.tar.gz", "/a.b", "gz"},
        {"/top.png", "top.png", "/", "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(short_name(c.path), c.shortName);
        EXPECT_EQ(get_dirpath(c.path), c.dir);
        EXPECT_EQ(get_extension(c.path), c.ext);
    }
}

TEST(FileNames, CheckExtensionComparesCaseAndPrintsTheOddOne) {
    std::string printed;
    auto old = setPrintSink([&](std::string_view t) { printed += t; });
    EXPECT_EQ(check_extension({"a.fits", "b.fits"}), "fits");
    EXPECT_EQ(printed, "");
    // The comparison is case-sensitive, and only the first file that differs is printed ("b.PNG",
    // not "c.jpg"); any mismatch makes the result empty.
    EXPECT_EQ(check_extension({"a.png", "b.PNG", "c.jpg"}), "");
    EXPECT_EQ(printed, "fichier : b.PNG extension inconsistent\n");
    EXPECT_EQ(check_extension({}), "");
    setPrintSink(old);
}

TEST(FileNames, FileExistAndReplacingWrites) {
    pel::testing::TempDir dir;
    // A folder counts as existing; an empty path does not.
    EXPECT_TRUE(file_exist(dir.path().string()));
    EXPECT_FALSE(file_exist(dir.file("nope")));
    EXPECT_FALSE(file_exist(""));
    const std::string target = dir.write("keep.txt", "old");
    // A writer that fails leaves the old file whole and no temporary file behind.
    EXPECT_THROW(write_replacing(target, [](const std::string&) { return false; }), std::exception);
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "old");
    // Counting entries shows the temporary file was removed: only keep.txt is left.
    int files = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(FileNames, ReplaceAllAndJoin) {
    // Every occurrence is replaced, including at both ends.
    EXPECT_EQ(replace_all("halvik_01halvik", "halvik", "_scan"), "_scan_01_scan");
    EXPECT_EQ(join_path("/d", "f"), "/d/f");
    // A slash is added only when the folder does not already end with one, and an empty folder
    // gives the name alone.
    EXPECT_EQ(join_path("/d/", "f"), "/d/f");
    EXPECT_EQ(join_path("", "f"), "f");
}

}  // namespace

namespace {

// Symbolic link, hard link and a ".." path all reach in.png, so same_file must compare the files
// themselves, not their spellings.
TEST(FileNames, AnOutputIsNeverItsOwnInput) {
    pel::testing::TempDir dir;
    const std::string in = dir.write("in.png", "x"), other = dir.write("other.png", "y");
    std::filesystem::create_symlink(in, dir.file("link.png"));
    std::filesystem::create_hard_link(in, dir.file("hard.png"));
    std::filesystem::create_directory(dir.file("sub"));
    const std::string sameNames[] = {in, dir.file("link.png"), dir.file("hard.png"), dir.file("sub/../in.png")};
    for (const auto& out : sameNames) {
        SCOPED_TRACE(out);
        EXPECT_TRUE(same_file(out, in));
        try {
            check_output_not_input(out, {other, in});
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            // The message names the output as given and the input it matched.
            EXPECT_EQ(std::string(e.what()), "cannot write " + out + ": it is the input " + in);
        }
    }
    // Another file, or one not written yet, is a fine output.
    EXPECT_NO_THROW(check_output_not_input(other, {in}));
    // An output name in the input list that does not exist yet is not treated as the same file.
    EXPECT_NO_THROW(check_output_not_input(dir.file("new.png"), {in, dir.file("new.png")}));
}

}  // namespace
