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
    // The pictures of an application.
    static constexpr std::string_view kSalaryCertificate = "salary_certificate";
    static constexpr std::string_view kLatestContract = "latest_contract";
    static constexpr std::string_view kDepositSlip = "bank_deposit";

    explicit UploadFolder(std::filesystem::path root);

    [[nodiscard]] std::filesystem::path path(std::int64_t applicationId, std::string_view kind) const;
    void save(std::int64_t applicationId, std::string_view kind, std::string_view bytes) const;

private:
    std::filesystem::path root_;
};

}  // namespace velmora
