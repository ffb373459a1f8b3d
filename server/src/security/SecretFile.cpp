/*
 * Reads a short secret from a file after checking what the file is and who may use it. The order
 * is open, check type and mode, read with a size limit, trim line ends, check the characters. Each
 * failed step throws with the file's name, and the descriptor is closed on every way out.
 */
#include "security/SecretFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace velmora {

namespace {

// A secret file is a line, not a document; past this it is the wrong file.
constexpr std::size_t kMaxSecretBytes = 4096;

class OpenFile {
public:
    // O_CLOEXEC keeps the descriptor from passing to a program started by exec while the file is
    // open.
    explicit OpenFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    [[nodiscard]] int fd() const { return fd_; }

private:
    int fd_;
};

std::string octal(mode_t mode)
{
    // The mask leaves at most four octal digits, so the text and its terminator fit.
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::string SecretFile::read(const std::filesystem::path& path)
{
    const std::string name = path.string();
    // The checks look at the opened file itself, so it cannot be swapped between check and read.
    const OpenFile file(path);
    if (file.fd() < 0) throw std::runtime_error("cannot open the secret file " + name + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        throw std::runtime_error("the secret file " + name + " is not a regular file");
    // Any right for others is refused, as is write or execute for the group: 0600 and 0640 pass,
    // 0644 and 0660 do not.
    if ((info.st_mode & (S_IRWXO | S_IWGRP | S_IXGRP)) != 0)
        throw std::runtime_error("the secret file " + name + " has mode " + octal(info.st_mode) +
                                 ": others may read or change it; chmod 600 " + name);
    std::string text;
    char buffer[1024];
    for (;;) {
        const ssize_t got = ::read(file.fd(), buffer, sizeof buffer);
        // A signal interrupted the read before any data came, so it is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw std::runtime_error("cannot read the secret file " + name + ": " + std::strerror(errno));
        if (got == 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        // Checked after each block, so a huge file is given up early; line ends count towards the
        // limit, as they are trimmed later.
        if (text.size() > kMaxSecretBytes) throw std::runtime_error("the secret file " + name + " is too long");
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) throw std::runtime_error("the secret file " + name + " is empty");
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x21 || c == 0x7f; }))
        throw std::runtime_error("the secret file " + name + " must hold one line without spaces");
    return text;
}

}  // namespace velmora
