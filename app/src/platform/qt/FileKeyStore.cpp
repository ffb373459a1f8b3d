#include "platform/qt/FileKeyStore.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

constexpr std::size_t kKeyBytes = 32;

bool isHexKey(const std::string& text)
{
    return text.size() == 2 * kKeyBytes && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::optional<std::string> randomHexKey()
{
    std::array<unsigned char, kKeyBytes> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        const auto n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<std::size_t>(n);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0;
}

}  // namespace

FileKeyStore::FileKeyStore(std::string directory) : directory_(std::move(directory)) {}

std::optional<std::string> FileKeyStore::databaseKey()
{
    if (directory_.empty()) return std::nullopt;
    if (auto key = read()) return key;
    // Only a missing file is made anew: one that exists but does not read is left for its owner.
    std::error_code ec;
    if (std::filesystem::symlink_status(directory_ + "/" + kFileName, ec).type() !=
            std::filesystem::file_type::not_found ||
        !create())
        return std::nullopt;
    return read();
}

std::optional<std::string> FileKeyStore::read() const
{
    const std::string path = directory_ + "/" + kFileName;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // A file others may read is made owner-only before its key is used.
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    std::string text(2 * kKeyBytes + 1, '\0');
    const auto n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return isHexKey(text) ? std::optional(text) : std::nullopt;
}

bool FileKeyStore::create() const
{
    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    ::chmod(directory_.c_str(), S_IRWXU);
    const auto key = randomHexKey();
    if (!key) return false;
    // Written whole under a temporary name, then linked in place: a reader never sees half a key,
    // and of two first starts at once the first link wins and both use its key.
    std::string temp = directory_ + "/." + kFileName + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    const bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && writeAll(fd, *key + "\n");
    ::close(fd);
    const std::string path = directory_ + "/" + kFileName;
    const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    return linked;
}

}  // namespace platform
