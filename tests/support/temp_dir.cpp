/*
 * Each object owns one folder, made by mkdtemp and deleted with its tree.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tarnix::testing {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& folder) {
    std::string pattern = (folder / "tarnix-test-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // With an error_code, a failed removal doesn't throw, which would terminate in a destructor.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tarnix::testing
