/*
 * Keeps files below one root directory. Each operation first passes its path through resolve() and
 * fails quietly when that gives nothing. Reads, listings and removals run on the calling thread,
 * while writes go to the single worker in tasks_ and report back on the UI thread. A read may
 * therefore still see the old content until the write has finished.
 */
#include "platform/qt/FileStorage.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace platform {

namespace fs = std::filesystem;

namespace {

bool writeReplacing(const fs::path& target, const Bytes& bytes)
{
    if (!QDir().mkpath(QString::fromStdString(target.parent_path().string()))) return false;
    // QSaveFile writes beside the target and renames it into place on commit().
    QSaveFile file(QString::fromStdString(target.string()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
        // After a short write the temporary file is dropped and the old target stays as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

}  // namespace

FileStorage::FileStorage(const std::string& root)
{
    std::error_code ec;
    fs::create_directories(root, ec);
    root_ = fs::weakly_canonical(fs::absolute(root), ec);
}

std::string FileStorage::root() const
{
    return root_.string();
}

// Judges the path by its text alone, so the file need not exist. "a/b" gives root/a/b, "a/../b" is
// refused although it would stay inside, and an empty path gives the root itself, which lets
// list() show the top folder.
std::optional<fs::path> FileStorage::resolve(const std::string& path) const
{
    if (path.find('\0') != std::string::npos) return std::nullopt;
    const fs::path relative(path);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    for (const auto& segment : relative)
        if (segment == "..") return std::nullopt;
    return root_ / relative;
}

bool FileStorage::exists(const std::string& path) const
{
    const auto target = resolve(path);
    std::error_code ec;
    return target && fs::exists(*target, ec);
}

bool FileStorage::remove(const std::string& path)
{
    const auto target = resolve(path);
    std::error_code ec;
    // Directories are refused here, even empty ones.
    if (!target || !fs::is_regular_file(*target, ec)) return false;
    return fs::remove(*target, ec);
}

std::vector<std::string> FileStorage::list(const std::string& folder) const
{
    std::vector<std::string> names;
    const auto target = resolve(folder);
    std::error_code ec;
    if (!target) return names;
    // The error_code overloads do not throw: a missing folder gives an empty list, and a failure
    // midway ends the loop with the names found so far.
    for (fs::directory_iterator it(*target, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<Bytes> FileStorage::read(const std::string& path) const
{
    const auto target = resolve(path);
    std::error_code ec;
    if (!target || !fs::is_regular_file(*target, ec)) return std::nullopt;
    std::ifstream in(*target, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

void FileStorage::writeAsync(const std::string& path, Bytes bytes, std::function<void(bool ok)> done)
{
    const auto target = resolve(path);
    // An empty path or one ending in a slash names no file. The failure is posted through later(),
    // so `done` never runs inside this call.
    if (!target || target->filename().empty()) {
        tasks_.later([done = std::move(done)] {
            if (done) done(false);
        });
        return;
    }
    tasks_.run([target = *target, bytes = std::move(bytes), done = std::move(done)]() mutable -> std::function<void()> {
        const bool ok = writeReplacing(target, bytes);
        // An empty continuation is still delivered, which is what brings the pending count behind
        // writing() back down.
        if (!done) return {};
        return [ok, done = std::move(done)] { done(ok); };
    });
}

}  // namespace platform
