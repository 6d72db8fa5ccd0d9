#include "core/temp_files.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

namespace pel {

namespace {

constexpr const char* kMarker = ".pelorin-tmp-";
// ".fits", ".tiff", ".yaml": every extension a writer chooses its format by is shorter.
constexpr std::size_t kLongestExtension = 8;

// The table the signal handler reads: it may only look at plain memory, so each slot holds a
// fixed buffer and a state (free, being filled, listed) changed atomically.
enum SlotState : int { kFree = 0, kFilling = 1, kListed = 2 };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {0};
};
// Writes run one at a time per job; 64 covers every writer of both programs at once.
std::array<Slot, 64> g_slots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slots");

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGXFSZ};

// Set by the handler: the process is ending, no new temporary file may be listed.
std::atomic<int> g_ending{0};
static_assert(std::atomic<int>::is_always_lock_free);

void removeListed() {
    for (auto& s : g_slots)
        if (s.state.load() == kListed) ::unlink(s.path);
}

extern "C" void removeTempFilesAndDie(int sig) {
    const int savedErrno = errno;
    g_ending.store(1);
    removeListed();
    // A writer on another thread may have listed its file just before and be creating it at this
    // moment: once more a little later, when its open has long returned.
    struct timespec pause {0, 20'000'000};
    ::nanosleep(&pause, nullptr);
    removeListed();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    errno = savedErrno;
    // Blocked while this handler runs: delivered with the default action as soon as it returns.
    ::raise(sig);
}

bool allDigits(const std::string& s) {
    return !s.empty() && s.size() < 12 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string temp_path_for(const std::string& target) {
    static std::atomic<unsigned> counter{0};
    namespace fs = std::filesystem;
    const fs::path t(target);
    // Short and fixed whatever the target's name, so that any legal name has a legal temporary
    // one; the extension stays, as writers choose the format by it (a long one is not a format).
    std::string ext = t.extension().string();
    if (ext.size() > kLongestExtension) ext.clear();
    return (t.parent_path() / (kMarker + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ext)).string();
}

std::optional<long> temp_file_pid(const std::string& name) {
    if (name.size() < 2 || name[0] != '.') return std::nullopt;
    const auto at = name.rfind(kMarker);
    if (at == std::string::npos) return std::nullopt;
    // <pid>-<n> then the extension (a dot and what follows), or nothing.
    const std::string rest = name.substr(at + std::strlen(kMarker));
    const auto dash = rest.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::string pid = rest.substr(0, dash);
    std::string n = rest.substr(dash + 1);
    if (const auto dot = n.find('.'); dot != std::string::npos) n.resize(dot);
    if (!allDigits(pid) || !allDigits(n)) return std::nullopt;
    return std::stol(pid);
}

TempFileEntry::TempFileEntry(const std::string& path) {
    // The process is ending by a signal on another thread: this file must not be made, and the
    // default action is about to end this thread too.
    while (g_ending.load()) ::pause();
    if (path.size() >= PATH_MAX) return;
    for (std::size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kListed);
        slot_ = static_cast<int>(i);
        return;
    }
}

TempFileEntry::~TempFileEntry() {
    if (slot_ >= 0) g_slots[static_cast<std::size_t>(slot_)].state.store(kFree);
}

void install_temp_file_cleanup() {
    for (int sig : kSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = removeTempFilesAndDie;
        sigemptyset(&sa.sa_mask);
        for (int other : kSignals) sigaddset(&sa.sa_mask, other);
        ::sigaction(sig, &sa, nullptr);
    }
}

int clear_stale_temp_files(const std::string& dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    int removed = 0;
    const long self = ::getpid();
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec)) {
        const auto pid = temp_file_pid(it->path().filename().string());
        if (!pid || *pid == self || *pid <= 0 || *pid > INT_MAX) continue;
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        // Only a process that does not exist any more: a live one may be writing it now.
        if (::kill(static_cast<pid_t>(*pid), 0) == 0 || errno != ESRCH) continue;
        if (fs::remove(it->path(), fe)) ++removed;
    }
    return removed;
}

void clear_stale_temp_files_once(const std::string& dir) {
    static std::mutex mutex;
    static std::set<std::string> cleared;
    std::error_code ec;
    const std::string key = std::filesystem::weakly_canonical(dir.empty() ? "." : dir, ec).string();
    {
        std::lock_guard lock(mutex);
        if (!cleared.insert(key).second) return;
    }
    clear_stale_temp_files(dir);
}

}  // namespace pel
