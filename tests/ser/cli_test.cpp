// pelorin-cli ser on small files: what it refuses, what it says, what it leaves on disk.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "common/temp_dir.h"
#include "ser_fixtures.h"

namespace {

using pel::testing::readBytes;
using pel::testing::SerBytes;
using pel::testing::serFile;
using pel::testing::TempDir;
using pel::testing::writeBytes;

// Exit code and merged output of one run of the command-line program.
struct CliRun {
    int code = -1;
    std::string out;  // standard output and error
};

// Runs PELORIN_CLI with ARGS through a shell inside DIR, so relative names such as rec.ser resolve
// there. The code stays -1 when popen fails.
CliRun cli(const TempDir& dir, const std::string& args) {
    CliRun r;
    // In the program's own language, whatever the machine's: the cases quote its French lines.
    const std::string cmd =
        "cd '" + dir.path().string() + "' && LC_ALL= LC_MESSAGES= LANG=fr_FR.UTF-8 '" PELORIN_CLI "' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = ::pclose(p);
    // A program killed by a signal gives -1 instead of an exit status, so it never matches an
    // expected code.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A 4 x 3 header with the given depth and frame count. At depth 8 a frame is 4 * 3 = 12 bytes, as
// the extract case quotes; at depth 16 it is 24.
SerBytes hdr(std::uint32_t depth, std::uint32_t count) {
    SerBytes b;
    b.width = 4, b.height = 3, b.depth = depth, b.count = count;
    return b;
}

struct Case {
    const char* name;
    std::string file;     // rec.ser's bytes
    int framesHeld;       // frames written into rec.ser (-1: the header's count)
    const char* blocked;  // a name made a folder, so that it cannot be written, or nullptr
    const char* args;
    int code;
    const char* said;     // text the output must hold
    const char* notSaid;  // text it must not hold, or nullptr
    int files;            // rec<i>.png files written
};

class SerCli : public ::testing::TestWithParam<Case> {};

TEST_P(SerCli, RefusesBeforeWritingAndReportsFailures) {
    const Case& c = GetParam();
    TempDir dir;
    writeBytes(dir.file("rec.ser"), c.file);
    writeBytes(dir.file("out.ser"), "old");
    // A folder at an output path makes writing that one name fail.
    if (c.blocked) std::filesystem::create_directories(dir.file(c.blocked));
    const CliRun r = cli(dir, c.args);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    if (c.notSaid) {
        EXPECT_EQ(r.out.find(c.notSaid), std::string::npos) << r.out;
    }
    // Only failing runs are checked against the old bytes, since a successful trim replaces
    // out.ser.
    if (c.code != 0) {
        EXPECT_EQ(readBytes(dir.file("out.ser")), "old");
    }
    int files = 0;
    // is_regular_file is false for the blocking folder, so it is not counted as a written image.
    for (int i = 0; i < 8; ++i) files += std::filesystem::is_regular_file(dir.file("rec" + std::to_string(i) + ".png"));
    EXPECT_EQ(files, c.files);
}

// In extract_thousands_announced the header claims 5000 frames but the file holds 2, so only
// rec0.png and rec1.png appear. In extract_that_cannot_write rec1.png is a folder, so only
// rec0.png is written and the run exits with 1.
INSTANTIATE_TEST_SUITE_P(
    Ser, SerCli,
    ::testing::Values(
        Case{"info_of_a_text_file", std::string(400, 'x'), 0, nullptr, "ser info rec.ser", 1,
             "rec.ser is not a SER recording", "ImageWidth", 0},
        Case{"info_of_depth_17", serFile(hdr(17, 2)), 0, nullptr, "ser info rec.ser", 1, "pixel depth 17 outside 1 .. 16",
             nullptr, 0},
        Case{"info_of_a_recording", serFile(hdr(12, 2)), 0, nullptr, "ser info rec.ser", 0, "PixelDepthPerPlane : 12",
             nullptr, 0},
        Case{"trim_first_after_last", serFile(hdr(16, 5)), 0, nullptr, "ser trim rec.ser out.ser 3 1", 1,
             "Trame début après trame fin, aucun fichier écrit : 3 > 1", "write ser trim", 0},
        Case{"trim_beyond_the_count", serFile(hdr(16, 5)), 0, nullptr, "ser trim rec.ser out.ser 8 9", 1,
             "aucun fichier écrit : 8 > 5", "write ser trim", 0},
        Case{"trim_beyond_the_frames_held", serFile(hdr(16, 10), 5), 0, nullptr, "ser trim rec.ser out.ser 7 9", 1,
             "Aucune trame de cette plage dans le fichier, aucun fichier écrit : 7 .. 9", "write ser trim", 0},
        Case{"trim_written", serFile(hdr(16, 5)), 0, nullptr, "ser trim rec.ser out.ser 2 3", 0, "write ser trim :  2",
             nullptr, 0},
        Case{"extract_thousands_announced", serFile(hdr(8, 5000), 2), 0, nullptr, "ser extract --png rec.ser", 0,
             "5000 frames of 12 bytes announced, the file holds 2 in full", nullptr, 2},
        Case{"extract_that_cannot_write", serFile(hdr(8, 3)), 0, "rec1.png", "ser extract --png rec.ser", 1,
             "cannot write ", "extracted", 1},
        Case{"extract_of_a_text_file", std::string(400, 'x'), 0, nullptr, "ser extract --png rec.ser", 1,
             "is not a SER recording", "extracted", 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
