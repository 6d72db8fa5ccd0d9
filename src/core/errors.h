#pragma once
#include <stdexcept>
#include <string>

namespace pel {

// A file that cannot be read or written, or whose content is not what it claims to be.
// The message names the file and says what went wrong.
class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace pel
