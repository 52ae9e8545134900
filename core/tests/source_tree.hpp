#pragma once
// Files of the source tree that tests read (fixtures, golden vectors). CTest
// names the tree in VOSTREL_SOURCE_DIR; compiled-in paths would not survive
// ccache's relative paths.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace vostrel::testing {

inline std::filesystem::path source_tree_path(const std::string& relative) {
    const char* root = std::getenv("VOSTREL_SOURCE_DIR");
    if (root == nullptr || *root == '\0') {
        throw std::runtime_error("VOSTREL_SOURCE_DIR is not set; run the tests through ctest");
    }
    return std::filesystem::path(root) / relative;
}

}  // namespace vostrel::testing
