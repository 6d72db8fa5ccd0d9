/*
 * Gives each test its own randomly named folder under the system temporary directory, writes files
 * into it, and deletes it with everything inside.
 */
#include "common/temp_dir.h"

#include <fstream>
#include <random>
#include <stdexcept>

namespace pel::testing {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name is already taken, so a clash just draws another
    // number; after 100 clashes construction throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("pelorin-test-" + std::to_string(rd()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::write(const std::string& name, const std::string& text) const {
    auto p = path_ / name;
    // Names with folders, such as "Complements/_a_raw.png", get their parent folders created
    // first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
    return p.string();
}

}  // namespace pel::testing
