#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// A secret kept in a file of its own (a gateway's bearer token). Read once at start; the file must
// be a regular file that no one but its owner (and group, for reading) can read or change, as a
// secret others can read is no longer one. Throws std::runtime_error saying how to fix it; the
// message never holds the secret.
class SecretFile {
public:
    // The file's text without the trailing line break; one line of printable characters.
    static std::string read(const std::filesystem::path& path);
};

}  // namespace velmora
