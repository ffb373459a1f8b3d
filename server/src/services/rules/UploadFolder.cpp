/*
 * Maps an application and a picture kind to a file path and stores bytes there.
 */
#include "services/rules/UploadFolder.h"

#include "services/rules/WholeFile.h"

namespace velmora {

UploadFolder::UploadFolder(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path UploadFolder::path(std::int64_t applicationId, std::string_view kind) const
{
    // Application 42 with kDepositSlip gives 42/bank_deposit.jpg under the root.
    return root_ / std::to_string(applicationId) / (std::string(kind) + ".jpg");
}

void UploadFolder::save(std::int64_t applicationId, std::string_view kind, std::string_view bytes) const
{
    WholeFile::write(path(applicationId, kind), bytes);
}

}  // namespace velmora
