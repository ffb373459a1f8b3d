#pragma once

#include <filesystem>
#include <string_view>

namespace velmora {

// Files the server writes for others to read while it runs (uploads, feed pictures): each is
// written aside under a hidden name of ours and renamed into place, so a reader sees the old
// file or the new one whole, never half of one.
class WholeFile {
public:
    // Creates the folder; throws std::runtime_error when the file cannot be written.
    static void write(const std::filesystem::path& target, std::string_view bytes);
};

}  // namespace velmora
