#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// Uploaded pictures, one folder per application id: <root>/<id>/<kind>.jpg. Names are ours,
// never the client's, and each file is replaced whole (written aside, then renamed).
class UploadFolder {
public:
    explicit UploadFolder(std::filesystem::path root);

    [[nodiscard]] std::filesystem::path path(std::int64_t applicationId, std::string_view kind) const;
    void save(std::int64_t applicationId, std::string_view kind, std::string_view bytes) const;

private:
    std::filesystem::path root_;
};

}  // namespace velmora
