#pragma once
// Long computations stop between their steps when asked: the caller holds a std::stop_source
// and hands its token down; a computation checks it at its step boundaries and ends by throwing
// Stopped, after removing what it had half written.

#include <exception>
#include <stop_token>

namespace pel {

class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "stopped"; }
};

// Throws Stopped when a stop was asked for.
inline void stop_point(const std::stop_token& stop) {
    if (stop.stop_requested()) throw Stopped();
}

}  // namespace pel
