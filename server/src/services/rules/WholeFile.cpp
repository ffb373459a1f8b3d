/*
 * Writes a file under a temporary name and renames it over the target.
 */
#include "services/rules/WholeFile.h"

#include "security/Secrets.h"

#include <fstream>
#include <stdexcept>

namespace velmora {

void WholeFile::write(const std::filesystem::path& target, std::string_view bytes)
{
    std::filesystem::create_directories(target.parent_path());
    // The same folder means the same filesystem, which rename needs; the token keeps parallel
    // writers apart.
    const auto aside = target.parent_path() / ("." + target.stem().string() + "-" + Secrets::token());
    {
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes, so the test below also sees late write errors.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(aside, ignored);
            throw std::runtime_error("cannot write " + target.string());
        }
    }
    std::filesystem::rename(aside, target);
}

}  // namespace velmora
