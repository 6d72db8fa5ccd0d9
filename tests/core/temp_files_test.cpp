// Replacing writes: the names of their temporary files, their removal when a signal ends the
// process, the clearing of stale ones, and the outputs they refuse to replace.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/temp_dir.h"
#include "core/errors.h"
#include "core/file_names.h"
#include "core/output_batch.h"
#include "core/temp_files.h"

using namespace pel;
namespace fs = std::filesystem;

namespace {

// Returns the whole file as bytes, or an empty string when it cannot be opened.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The id of a process that has ended (and been reaped).
pid_t deadPid() {
    // The child exits at once. waitpid reaps it, so the id returned belongs to no live process.
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

// The temporary path lies in the target's folder and keeps its extension. The file name starts
// with ".pelorin-tmp-", the process id and a dash. Two calls for one target give different paths.
TEST(TempFiles, NamesTellTheirProcess) {
    const std::string tmp = temp_path_for("/data/sun/_sun_disk.png");
    const std::string name = fs::path(tmp).filename().string();
    EXPECT_EQ(fs::path(tmp).parent_path(), "/data/sun");
    // rfind with position 0 can only match at the start, so this is a starts-with check.
    EXPECT_EQ(name.rfind(".pelorin-tmp-" + std::to_string(getpid()) + "-", 0), 0u) << name;
    EXPECT_EQ(fs::path(tmp).extension(), ".png");
    EXPECT_EQ(temp_file_pid(name), getpid());
    EXPECT_NE(temp_path_for("/data/sun/_sun_disk.png"), tmp);

    // Only hidden names yield a pid: digits after "pelorin-tmp-" followed by a dash and a counter,
    // with an optional extension. A missing dot, non-digit or empty pid, missing counter or other
    // marker gives nullopt.
    const std::pair<const char*, std::optional<long>> names[] = {
        {".a.pelorin-tmp-12-3.png", 12},       {".pelorin_ini.pelorin-tmp-7-0.yaml", 7},
        {".a.pelorin-tmp-12-3", 12},           {"a.pelorin-tmp-12-3.png", std::nullopt},
        {".a.pelorin-tmp-x-3.png", std::nullopt}, {".a.pelorin-tmp-12.png", std::nullopt},
        {".a.tmp12_3.png", std::nullopt},      {".a.pelorin-tmp--3.png", std::nullopt},
        {".pelorin-tmp-12-3.png", 12},
    };
    for (const auto& [n, pid] : names) EXPECT_EQ(temp_file_pid(n), pid) << n;
}

// For each signal, a child installs the cleanup, lists one file and raises the signal. The parent
// checks that only the listed file is gone and the unlisted one is untouched.
TEST(TempFiles, AFatalSignalRemovesTheListedFiles) {
    for (int sig : {SIGINT, SIGTERM, SIGXFSZ}) {
        SCOPED_TRACE(sig);
        pel::testing::TempDir dir;
        const std::string listed = dir.write(".out.pelorin-tmp-1-0.png", "half");
        const std::string other = dir.write("kept.png", "whole");
        const pid_t pid = fork();
        if (pid == 0) {
            // With a core size limit of 0, a signal whose default action dumps core, such as
            // SIGXFSZ, leaves no core file in the working folder.
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            install_temp_file_cleanup();
            const TempFileEntry entry(listed);
            raise(sig);
            _exit(0);  // not reached: the signal ends the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The child must still end by the raised signal, so the cleanup may not turn it into a
        // normal exit.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_FALSE(fs::exists(listed));
        EXPECT_EQ(slurp(other), "whole");
    }
}

// Of six entries, only the hidden temporary file of the reaped process goes. Our own, pid 1's, the
// unhidden name, the user's file and the folder stay, so 1 is returned and 5 remain.
TEST(TempFiles, StaleOnesOfDeadProcessesAreCleared) {
    pel::testing::TempDir dir;
    const std::string dead = std::to_string(deadPid()), self = std::to_string(getpid());
    dir.write(".sun.pelorin-tmp-" + dead + "-0.png", "stale");
    dir.write(".sun.pelorin-tmp-" + self + "-0.png", "being written");
    dir.write(".sun.pelorin-tmp-1-4.fits", "a live process's");
    dir.write("sun.pelorin-tmp-" + dead + "-0.png", "not hidden: a user's name");
    dir.write("sun.png", "the user's");
    fs::create_directory(dir.file(".d.pelorin-tmp-" + dead + "-0"));
    EXPECT_EQ(clear_stale_temp_files(dir.path().string()), 1);
    EXPECT_FALSE(fs::exists(dir.file(".sun.pelorin-tmp-" + dead + "-0.png")));
    int left = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++left;
    EXPECT_EQ(left, 5);

    // A replacing write clears its folder first.
    dir.write(".old.pelorin-tmp-" + dead + "-9.png", "stale");
    // The comma operator writes "x", then returns true. Before writing, write_replacing removes
    // the stale file planted just above.
    write_replacing(dir.file("new.txt"), [](const std::string& tmp) { return std::ofstream(tmp) << "x", true; });
    EXPECT_FALSE(fs::exists(dir.file(".old.pelorin-tmp-" + dead + "-9.png")));
}

// stage returns a path to write to. commit puts every staged file in place, or throws and leaves
// every target as it was. A batch destroyed without commit leaves its targets unchanged, and no
// temporary file remains afterwards.
TEST(OutputBatch, PutsTheFilesOfARunInPlaceTogetherOrNotAtAll) {
    pel::testing::TempDir dir;
    const std::string a = dir.write("a.png", "old a"), b = dir.write("b.fits", "old b");
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    {
        // The second result never written (the run failed): nothing is replaced, nothing left.
        OutputBatch batch;
        write(batch.stage(a), "new a");
        // b is staged but nothing is written to its path, so commit has a missing file and throws.
        batch.stage(b);
        EXPECT_THROW(batch.commit(), IoError);
    }
    EXPECT_EQ(slurp(a), "old a");
    EXPECT_EQ(slurp(b), "old b");
    {
        // Dropped half-way (a stop): the same.
        OutputBatch batch;
        write(batch.stage(a), "new a");
    }
    EXPECT_EQ(slurp(a), "old a");
    {
        // A target that may not be replaced is refused before anything is written.
        fs::permissions(b, fs::perms::owner_read);
        OutputBatch batch;
        write(batch.stage(a), "new a");
        EXPECT_THROW(batch.stage(b), IoError);
        // Restores write permission so the final batch can replace b.
        fs::permissions(b, fs::perms::owner_read | fs::perms::owner_write);
    }
    EXPECT_EQ(slurp(a), "old a");
    OutputBatch batch;
    write(batch.stage(a), "new a");
    write(batch.stage(b), "new b");
    batch.commit();
    EXPECT_EQ(slurp(a), "new a");
    EXPECT_EQ(slurp(b), "new b");
    // targets lists the final paths in the order they were staged.
    EXPECT_EQ(batch.targets(), (std::vector<std::string>{a, b}));
    int left = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++left;
    // Only a.png and b.fits remain: no temporary file is left behind.
    EXPECT_EQ(left, 2);
}

// 251 's' plus ".png" is 255 bytes, the longest file name Linux allows. The temporary name adds a
// marker, a pid and a counter, yet the write must still succeed.
TEST(WriteReplacing, AnyLegalNameCanBeWritten) {
    // The longest name a Linux folder takes: its temporary name must fit too.
    pel::testing::TempDir dir;
    const std::string longest = dir.file(std::string(251, 's') + ".png");
    write_replacing(longest, [](const std::string& tmp) { return std::ofstream(tmp) << "x", true; });
    EXPECT_EQ(slurp(longest), "x");
    const std::string oddExtension = dir.file("a." + std::string(200, 'e'));
    write_replacing(oddExtension, [](const std::string& tmp) { return std::ofstream(tmp) << "y", true; });
    EXPECT_EQ(slurp(oddExtension), "y");
}

TEST(WriteReplacing, RefusesWhatItMayNotReplaceAndKeepsPermissions) {
    pel::testing::TempDir dir;
    fs::create_directory(dir.file("odir.png"));
    const std::string locked = dir.write("locked.png", "old");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::pair<std::string, std::string> refused[] = {
        {dir.file("odir.png"), "a folder of that name is there"},
        {dir.file("no/such/x.png"), "no folder " + dir.file("no/such")},
        {locked, "the file is write-protected"},
    };
    for (const auto& [target, why] : refused) {
        bool called = false;
        try {
            // Sets the flag and returns true. The flag must stay false, so each refusal happens
            // before the writer runs.
            write_replacing(target, [&](const std::string&) { return called = true; });
            ADD_FAILURE() << target;
        } catch (const IoError& e) {
            // The whole message is compared, not just a part of it.
            EXPECT_EQ(std::string(e.what()), "cannot write " + target + ": " + why);
        }
        EXPECT_FALSE(called) << target;
    }
    EXPECT_EQ(slurp(locked), "old");

    const std::string shared = dir.write("shared.txt", "old");
    const auto mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write;
    fs::permissions(shared, mode);
    // The target's group permissions must survive, though the content is replaced.
    write_replacing(shared, [](const std::string& tmp) { return std::ofstream(tmp) << "new", true; });
    EXPECT_EQ(slurp(shared), "new");
    // The replaced file has exactly the old mode, group write included.
    EXPECT_EQ(fs::status(shared).permissions(), mode);
}

}  // namespace
