#include "services/rules/UploadFolder.h"

#include "security/Secrets.h"

#include <fstream>
#include <stdexcept>

namespace velmora {

UploadFolder::UploadFolder(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path UploadFolder::path(std::int64_t applicationId, std::string_view kind) const
{
    return root_ / std::to_string(applicationId) / (std::string(kind) + ".jpg");
}

void UploadFolder::save(std::int64_t applicationId, std::string_view kind, std::string_view bytes) const
{
    const auto target = path(applicationId, kind);
    std::filesystem::create_directories(target.parent_path());
    const auto aside = target.parent_path() / ("." + std::string(kind) + "-" + Secrets::token());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
            throw std::runtime_error("cannot write the upload " + target.string());
        }
    }
    std::filesystem::rename(aside, target);
}

}  // namespace velmora
