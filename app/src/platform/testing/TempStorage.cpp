/*
 * Ties a directory of its own to the life of a storage object.
 */
#include "platform/testing/TempStorage.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::testing {

namespace {

std::string makeTempDir()
{
    // mkdtemp fills in the six X in place, so this same string then holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("TempStorage: cannot create a directory under " +
                                 std::filesystem::temp_directory_path().string());
    return pattern;
}

}  // namespace

TempStorage::TempStorage() : FileStorage(makeTempDir()) {}

TempStorage::~TempStorage()
{
    // Has to precede remove_all: a write still running could put a file into the tree being
    // deleted.
    waitForWrites();
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(root(), ec);
}

}  // namespace platform::testing
