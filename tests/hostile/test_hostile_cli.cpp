// pelorin-cli against hostile inputs: every command run on oversized, absurd, NaN, cut-short,
// read-only and misnamed files, and killed by the file-size limit. For each run: no crash, the
// exit code, a line that says what went wrong, no file that was there before changed, nothing
// written by a failed run and no temporary file left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "hostile/hostile_files.h"

namespace {

namespace fs = std::filesystem;
using pel::testing::TempDir;

// One command-line run and what it must produce; kRows lists them, and the test runs each in order
// against the same folder of hostile files.
struct Row {
    // Passed to SCOPED_TRACE, so every failure of the row is labelled with it.
    const char* what;
    std::vector<std::string> args;  // after pelorin-cli, run in the folder of the hostile files
    // A normal exit gives a code of 0 or above, so a negative value can only match a run that a
    // signal ended: the last row expects -SIGXFSZ.
    int code;                       // exit code, or -SIG for a run the signal must end
    // Searched for with std::string::find, so it may be any part of the output; an empty `said`
    // matches every output and leaves only the exit code and the files to check.
    std::string said;               // text the output must hold
    // Names relative to the folder, as the keys of file_checksums give them; a listed file must
    // exist after the run, even when the run fails, as the video row's two frames do.
    std::vector<std::string> written = {};  // files the run makes; any other new file is a fault
    // Applied to the child as RLIMIT_FSIZE in bytes; the default RLIM_INFINITY sets no limit,
    // while 4096 in the last row stops the run partway through its output.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};

// What runCli gathers from one child process, for comparison with a Row.
struct CliRun {
    int code = 0;       // exit code, or -SIG when a signal ended it
    // Set when the two-minute deadline passed and the child was killed; `code` then holds
    // -SIGKILL.
    bool timedOut = false;
    // Both streams go to one file, so their lines are interleaved in the order they were written.
    std::string out;    // standard output and error
};

// Forks, prepares the child (folder, language, redirected output, limits) and execs PELORIN_CLI in
// it; the parent polls until the child ends or the deadline passes, then reads the log.
CliRun runCli(const std::string& dir, const std::vector<std::string>& args, rlim_t fileSizeLimit) {
    // The log sits beside `dir`, not in it; inside, it would show up in file_checksums as a file
    // no row lists and fail every row.
    const std::string log = (fs::path(dir).parent_path() / "cli_output.txt").string();
    const pid_t pid = fork();
    // Only the child runs this branch, and it leaves only through execv or _exit. With _exit, the
    // parent's copied stdio buffers and exit handlers are not run a second time. Codes 120 and 121
    // match no row's expected code, so a failed chdir or exec fails the row.
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        // The program's own language, whatever the machine's: the rows quote its French lines.
        unsetenv("LC_ALL");
        // LC_ALL and LC_MESSAGES both take precedence over LANG for message text, so both are
        // removed before LANG is set.
        unsetenv("LC_MESSAGES");
        setenv("LANG", "fr_FR.UTF-8", 1);
        // O_TRUNC empties the log left by the previous row, so `out` holds only this run's lines.
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        // The same value is used for soft and hard limits, so the program cannot raise them. A
        // core size of 0 matters because SIGXFSZ's default action dumps core. The child runs
        // inside `dir`, where a core file would be an unlisted new file.
        const rlimit noCore{0, 0}, size{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_CORE, &noCore);
        // Once a write would pass this size, the kernel sends SIGXFSZ; unless the program handles
        // it, the run ends with -SIGXFSZ.
        setrlimit(RLIMIT_FSIZE, &size);
        // argv[0] is the program's path. The casts only satisfy execv's signature; `args` outlives
        // the exec call.
        std::vector<char*> argv{const_cast<char*>(PELORIN_CLI)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // On success execv does not return, so the _exit below runs only when the program could
        // not be started.
        execv(PELORIN_CLI, argv.data());
        _exit(121);
    }
    CliRun r;
    int status = 0;
    // steady_clock does not jump with changes to the wall clock, so the two-minute deadline holds
    // even if the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // With WNOHANG, waitpid returns 0 while the child still runs; the loop polls every 10 ms
    // rather than block, so that it can enforce the deadline.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            r.timedOut = true;
            // The blocking waitpid after SIGKILL reaps the child, so no zombie stays behind and
            // `status` records the signal.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Example: an exit with 2 gives code 2, while death by SIGXFSZ gives -SIGXFSZ, which is how
    // Row::code writes it.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    // Read only after the child has ended, so the log is complete.
    std::ifstream in(log);
    r.out.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

// 30000 x 30000 is 900,000,000 pixels, or 900 megapixels, three times the default limit of 300
// this text quotes. Several rows that give big30k.png to different commands expect it.
const std::string kLimit = "30000 x 30000 pixels (900 megapixels) exceed the limit of 300 megapixels";

// Rows share one folder and run in order. An output written by an earlier row is in `before` for
// every later row and must stay unchanged from then on. good.png's 64 x 64 is 4096 pixels, printed
// as 0.0041 megapixels: above the limits of 0.001, 0.002 and 0.004, within 1000. The longest
// output name is 251 + 4 = 255 characters.
const Row kRows[] = {
    // Oversized but valid images, and headers that only announce a size: refused before decoding.
    {"png over the limit", {"colorise", "H-alpha", "big30k.png", "o1.png"}, 1, kLimit},
    {"png over the limit, quality", {"quality", "big30k.png"}, 1, kLimit},
    {"png over the limit, sharpen", {"sharpen", "--level", "1", "big30k.png", "o2.png"}, 1, kLimit},
    {"png over a lower limit", {"sharpen", "--max-megapixels", "0.001", "--level", "1", "good.png", "o3.png"}, 1,
     "good.png: 64 x 64 pixels (0.0041 megapixels) exceed the limit of 0.001 megapixels (max_megapixels)"},
    {"png within a higher limit", {"quality", "--max-megapixels", "1000", "big30k.png"}, 0, "0 big30k.png"},
    {"limit not a number", {"quality", "--max-megapixels", "lots", "good.png"}, 2,
     "--max-megapixels must be a number above 0, not 'lots'"},
    {"limit zero", {"quality", "--max-megapixels", "0", "good.png"}, 2, "--max-megapixels must be a number above 0"},
    {"png header bigger than its file", {"quality", "--max-megapixels", "1000", "absurd_header.png"}, 1,
     "the header announces 20000 x 20000 pixels, more than the file can hold"},
    {"png header bigger than its file, flatten", {"flatten", "absurd_header.png", "o4.png"}, 1,
     "the header announces 20000 x 20000 pixels, more than the file can hold"},
    {"jpeg header bigger than its file", {"stack", "big_header.jpg", "good.jpg"}, 1,
     "the header announces 30000 x 30000 pixels, more than the file can hold"},
    {"jpeg over a lower limit", {"quality", "--max-megapixels", "0.002", "good.jpg"}, 1,
     "good.jpg: 64 x 64 pixels (0.0041 megapixels) exceed the limit of 0.002 megapixels"},
    {"fits axes bigger than its file", {"sharpen", "--level", "1", "big_axes.fits", "o5.fits"}, 1,
     "FITS file big_axes.fits is truncated"},
    {"fits over a lower limit", {"helium", "--max-megapixels", "0.004", "good.fits", "o6.png"}, 1,
     "good.fits: 64 x 64 pixels (0.0041 megapixels) exceed the limit of 0.004 megapixels"},
    {"ser frames over a lower limit", {"ser", "info", "--max-megapixels", "0.00001", "cut.ser"}, 1,
     "cut.ser: 8 x 6 pixels (4.8e-05 megapixels) exceed the limit of 1e-05 megapixels"},
    {"ser header bigger than its file", {"ser", "extract", "--png", "big_frames.ser"}, 1, "big_frames.ser"},
    // NaN and infinite samples: set to 0 and counted.
    {"nan fits sharpened", {"sharpen", "--level", "1", "nan.fits", "nan_sharp.fits"}, 0,
     "nan.fits: 3 NaN or infinite samples replaced by 0", {"nan_sharp.fits"}},
    {"nan fits coloured", {"colorise", "H-alpha", "nan.fits", "nan_col.png"}, 0,
     "3 NaN or infinite samples replaced by 0", {"nan_col.png"}},
    {"nan fits flattened", {"flatten", "nan.fits", "nan_flat.png"}, 0, "3 NaN or infinite samples", {"nan_flat.png"}},
    // Cut short or damaged.
    {"cut jpeg", {"sharpen", "--level", "1", "cut.jpg", "o7.png"}, 1, "cut.jpg: Premature end of JPEG file"},
    {"cut jpeg named png", {"colorise", "H-alpha", "cut_jpeg_named.png", "o8.png"}, 1, "Premature end of JPEG file"},
    {"cut jpeg measured against", {"distortion", "good.jpg", "cut.jpg"}, 1, "cut.jpg: Premature end of JPEG file"},
    {"cut png", {"crop", "32", "32", "cut.png", "o9.png"}, 1, "cannot read cut.png"},
    {"cut fits", {"sharpen", "--level", "1", "cut.fits", "o10.fits"}, 1, "cut.fits"},
    {"not a fits", {"sharpen", "--level", "1", "junk.fits", "o11.fits"}, 1, "cannot read FITS file junk.fits"},
    {"empty file", {"flatten", "empty.png", "o12.png"}, 1, "cannot read empty.png: empty file"},
    {"cut ser: the frames held", {"ser", "extract", "--png", "cut.ser"}, 0,
     "SER header of cut.ser: 10 frames of 96 bytes announced, the file holds 2 in full", {"cut0.png", "cut1.png"}},
    {"ser shorter than its header", {"ser", "info", "short.ser"}, 1, "SER file"},
    // Outputs that must not be replaced, folders and missing files.
    {"read-only output", {"sharpen", "--level", "1", "good.png", "locked.png"}, 1,
     "cannot write locked.png: the file is write-protected"},
    {"read-only output, crop", {"crop", "32", "32", "good.png", "locked.png"}, 1, "the file is write-protected"},
    {"folder as output", {"flatten", "good.png", "odir.png"}, 1, "cannot write odir.png: a folder of that name is there"},
    {"output in a missing folder", {"flatten", "good.png", "nowhere/o.png"}, 1, "no folder nowhere"},
    {"folder named like an image", {"colorise", "H-alpha", "idir.png", "o13.png"}, 1,
     "cannot open idir.png: it is a folder, not a file"},
    {"missing input", {"flatten", "missing.png", "o14.png"}, 1, "cannot open missing.png: no such file"},
    // Command lines.
    {"crop size a word", {"crop", "abc", "5", "good.png", "o15.png"}, 2, "W must be a whole number, not 'abc'"},
    {"crop size negative", {"crop", "-5", "5", "good.png", "o16.png"}, 2, "W and H must be above 0, not -5 x 5"},
    {"crop size zero", {"crop", "32", "0", "good.png", "o17.png"}, 2, "W and H must be above 0"},
    {"crop larger than the image", {"crop", "500", "32", "good.png", "o18.png"}, 1,
     "cannot crop good.png: 500 x 32 is larger than the image (64 x 64)"},
    {"crop of a fits", {"crop", "32", "32", "good.fits", "crop.fits"}, 0, "crop.fits", {"crop.fits"}},
    {"quality of nothing readable", {"quality", "missing.png", "junk.png", "idir.png"}, 1,
     "cannot read junk.png: not a PNG, JPEG or TIFF image"},
    {"quality of some", {"quality", "good.png", "missing.png"}, 0, "cannot open missing.png: no such file"},
    {"fits to stack", {"stack", "good.fits", "good.fits"}, 1,
     "good.fits: a FITS file, where a PNG, JPEG or TIFF image is needed"},
    {"fits to distortion", {"distortion", "good.fits", "good.png"}, 1,
     "good.fits: a FITS file, where a PNG, JPEG or TIFF image is needed"},
    {"magnetogram of scans without ORVA's keywords", {"magnet", "--right", "R_b-1.fits", "R_r-1.fits", "--left",
     "C_b-1.fits", "C_r-1.fits"}, 1, "Erreur mot-clé FITS absent ou invalide : ORVA_XC R_b-1.fits"},
    {"magnetogram of cut scans", {"magnet", "--right", "C_b-1.fits", "C_r-1.fits", "--left", "R_b-1.fits",
     "R_r-1.fits"}, 1, "FITS file C_b-1.fits is truncated"},
    {"magnetogram of the same scans twice", {"magnet", "--right", "R_b-1.fits", "R_r-1.fits", "--left", "R_b-1.fits",
     "R_r-1.fits"}, 1, "Erreur mêmes fichiers pour les polarisations droite et gauche R_"},
    {"magnetogram of an odd series", {"magnet", "--right", "R_b-1.fits", "--left", "R_b-1.fits", "R_r-1.fits"}, 1,
     "Polarisation droite : Erreur nombre de fichiers"},
    {"picture to grid", {"grid", "good.png", "o19.png"}, 1, "good.png: a PNG image, where a FITS file is needed"},
    {"cut fits to grid", {"grid", "big_axes.fits", "o20.png"}, 1, "FITS file big_axes.fits is truncated"},
    {"animation of a cut png", {"animate", "cut.png", "good.png"}, 1, "cut.png: the file ends early"},
    {"animation over the limit", {"animate", "good.png", "big30k.png"}, 1, kLimit},
    {"read-only video", {"animate", "--frames", "2", "--name", "locked", "good.png", "good.png"}, 1,
     "locked.mp4: the file is write-protected", {"fr0.png", "fr1.png"}},
    {"mosaic of strips without logs", {"mosaic", "good.png", "good.png"}, 1, "Erreur lecture géométrie"},
    {"mosaic of a cut strip", {"mosaic", "good.png", "cut.png"}, 1, "cut.png: the file ends early"},
    {"mosaic over the limit", {"mosaic", "good.png", "big30k.png"}, 1, kLimit},
    {"spectrum pixel size a word", {"locate", "--pixel-size", "abc", "good.png"}, 2,
     "--pixel-size must be a positive number, not 'abc'"},
    {"cut spectrum", {"locate", "--pixel-size", "2.4", "cut.png"}, 1, "cannot read cut.png: the file ends early"},
    {"spectrum over the limit", {"locate", "--pixel-size", "2.4", "big30k.png"}, 1, kLimit},
    // An output is never its own input, whatever name it is given.
    {"trim over its recording", {"ser", "trim", "cut.ser", "cut.ser", "1", "2"}, 1,
     "cannot write cut.ser: it is the input cut.ser"},
    {"crop over its input", {"crop", "32", "32", "good.fits", "./good.fits"}, 1, "it is the input good.fits"},
    {"sharpen over its input through a link", {"sharpen", "--level", "1", "good.png", "good_link.png"}, 1,
     "cannot write good_link.png: it is the input good.png"},
    {"colorise over its input", {"colorise", "H-alpha", "good.png", "good.png"}, 1, "it is the input"},
    {"grid over its input", {"grid", "good.fits", "good.fits"}, 1, "it is the input"},
    // Values from elsewhere are scaled into 16 bits with a line, undefined ones counted.
    {"float fits of a small range", {"crop", "32", "32", "small_range.fits", "small_crop.png"}, 0,
     "small_range.fits: values from 0.087", {"small_crop.png"}},
    {"rhessi image", {"colorise", "H-alpha", "rhessi.fits", "rhessi_col.png"}, 0, "scaled to 0 .. 65535",
     {"rhessi_col.png"}},
    {"aia image with a negative minimum", {"flatten", "aia.fits", "aia_flat.png"}, 0,
     "aia.fits: values from -1.75 to 4212.75 scaled to 0 .. 65535", {"aia_flat.png"}},
    {"integers beyond 16 bits", {"crop", "32", "32", "wide.fits", "wide_crop.fits"}, 0,
     "wide.fits: values from 0 to 200000 scaled", {"wide_crop.fits"}},
    {"blank pixels", {"crop", "32", "32", "blank.fits", "blank_crop.fits"}, 0,
     "blank.fits: 5 undefined (BLANK) samples replaced by 0", {"blank_crop.fits"}},
    // Outputs are bounded like inputs, before anything is allocated.
    {"grid of a wide strip", {"grid", "--max-megapixels", "10", "wide_strip.fits", "o24.png"}, 1,
     "32000 x 800 pixels (25.6 megapixels) exceed the limit of 10 megapixels"},
    {"video scaled a thousand times", {"animate", "--frames", "2", "--scale", "1000", "good.png", "good2.png"}, 1,
     "64000 x 64000 pixels (4.1e+03 megapixels) exceed the limit of 300 megapixels"},
    {"video scaled without end", {"animate", "--frames", "2", "--scale", "inf", "good.png", "good2.png"}, 1,
     "is not possible"},
    {"compressed fits", {"sharpen", "--level", "1", "sunpy.fits.gz", "o25.png"}, 1,
     "cannot read sunpy.fits.gz: a gzip-compressed file; unpack it first"},
    {"a picture as a recording", {"ser", "info", "good.png"}, 1, "good.png is not a SER recording"},
    {"demo data over a user's folder", {"samples", "userdata"}, 1,
     "cannot write the demo data into userdata: it holds stack/ that the demo did not write"},
    // Any legal output name can be written (its temporary name fits too).
    {"longest output name", {"flatten", "good.png", std::string(251, 'n') + ".png"}, 0, "",
     {std::string(251, 'n') + ".png"}},
    // TIFF: tiles read, a cut file and an absurd header refused before anything is allocated.
    {"tiled tiff sharpened", {"sharpen", "--level", "1", "tiled.tif", "tiled_sharp.tif"}, 0, "tiled_sharp.tif",
     {"tiled_sharp.tif"}},
    {"tiled tiff cropped", {"crop", "32", "32", "tiled.tif", "tiled_crop.png"}, 0, "tiled_crop.png", {"tiled_crop.png"}},
    {"cut tiff", {"sharpen", "--level", "1", "cut.tif", "o21.tif"}, 1, "cannot read cut.tif"},
    {"cut tiff to the mosaic", {"mosaic", "good.png", "cut.tif"}, 1, "cut.tif: Can not read TIFF directory"},
    {"tiff header bigger than its file", {"quality", "huge_header.tif"}, 1,
     "huge_header.tif: 30000 x 30000 pixels announced, more than the file holds"},
    {"tiff header bigger than its file, colorise", {"colorise", "H-alpha", "huge_header.tif", "o22.png"}, 1,
     "30000 x 30000 pixels announced, more than the file holds"},
    {"tiff over a lower limit", {"sharpen", "--max-megapixels", "0.002", "--level", "1", "good.tif", "o23.tif"}, 1,
     "good.tif: 64 x 64 pixels (0.0041 megapixels) exceed the limit of 0.002 megapixels"},
    {"read-only tiff output", {"sharpen", "--level", "1", "good.tif", "locked.png"}, 1, "the file is write-protected"},
    // The file-size limit ends the run while its output is written: the old file stays whole.
    {"file-size limit", {"sharpen", "--level", "1", "noise.png", "fsz_out.png"}, -SIGXFSZ, "", {}, 4096},
};

// The hostile files are written once. Then, for each row: checksums of the folder, one run, and a
// check of its code, text, temporary files and every file that was there before or appeared after.
TEST(HostileCli, RefusesCleanlyAndDamagesNothing) {
    TempDir root;
    // The folder lies one level below the temporary root, which keeps runCli's log outside it.
    const std::string dir = root.file("in");
    fs::create_directory(dir);
    // Takes a few seconds: the 30000 x 30000 PNG is really deflated.
    pel::testing::write_hostile_files(dir);
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        // Taken again for each row, so the files written by the rows before it count as files that
        // must not change.
        const auto before = pel::testing::file_checksums(dir);
        const CliRun run = runCli(dir, row.args, row.fileSizeLimit);
        // ASSERT ends the whole test on a timeout, and the rows after it are not run.
        ASSERT_FALSE(run.timedOut) << run.out;
        EXPECT_EQ(run.code, row.code) << run.out;
        EXPECT_NE(run.out.find(row.said), std::string::npos) << "output: " << run.out;
        // temp_files_left gives the names of leftovers; an empty string means none were left, so a
        // failed or killed replacing write has cleaned up.
        EXPECT_EQ(pel::testing::temp_files_left(dir), "");
        const auto after = pel::testing::file_checksums(dir);
        // Every file present before the run (inputs, write-protected outputs, earlier rows'
        // results) must still exist with the same checksum.
        for (const auto& [name, sum] : before) {
            auto it = after.find(name);
            // ASSERT here also ends the test at the first removed file.
            ASSERT_NE(it, after.end()) << name << " was removed";
            EXPECT_EQ(it->second, sum) << name << " was changed";
        }
        // A new file is allowed only when the row lists it; a partial output from a refused run
        // fails here.
        for (const auto& [name, sum] : after) {
            if (before.count(name)) continue;
            EXPECT_NE(std::find(row.written.begin(), row.written.end(), name), row.written.end()) << name << " was written";
        }
        // The reverse check: each listed output must actually be there after the run.
        for (const auto& name : row.written) EXPECT_TRUE(after.count(name)) << name << " is missing";
    }
}

}  // namespace
