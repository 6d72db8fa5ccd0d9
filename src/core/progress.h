#pragma once
// How far a long computation is: it calls its Progress with the steps done so far and the steps
// in all (the total may grow when a run learns it has more to do). Called on the computation's
// own thread, so the receiver forwards it where it is shown (a job's bar, nothing in a command).
// An empty Progress is allowed everywhere: report() does nothing then.
// Stopping is the other half of this protocol: see stop.h.

#include <functional>

namespace pel {

using Progress = std::function<void(int done, int total)>;

inline void report(const Progress& progress, int done, int total) {
    if (progress) progress(done, total);
}

}  // namespace pel
