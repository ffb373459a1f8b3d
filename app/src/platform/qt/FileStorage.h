#pragma once

#include "platform/Services.h"
#include "platform/qt/BackgroundTasks.h"

#include <filesystem>
#include <optional>

namespace platform {

// App-private files under one data directory. Paths are relative to it; absolute paths and
// ".." segments are refused (false, nothing, or a failed write), so no caller can reach
// outside the root. Writes go to a temporary file that is then renamed over the target, one
// at a time in the order they were asked for, so a reader sees the old or the new content,
// never a torn file.
class FileStorage : public Storage {
public:
    explicit FileStorage(const std::string& root);  // created if missing

    std::string root() const override;
    bool exists(const std::string& path) const override;
    bool remove(const std::string& path) override;
    std::vector<std::string> list(const std::string& folder) const override;
    std::optional<Bytes> read(const std::string& path) const override;
    void writeAsync(const std::string& path, Bytes bytes, std::function<void(bool ok)> done) override;

    bool writing() const { return tasks_.pending() > 0; }  // until the last completion ran
    void waitForWrites() { tasks_.waitForWorkers(); }      // files are complete on return

    // The absolute location of a relative path inside the root, or nothing when it escapes.
    std::optional<std::filesystem::path> resolve(const std::string& path) const;

private:
    std::filesystem::path root_;
    BackgroundTasks tasks_{1};  // one writer thread keeps writes to a file in order
};

}  // namespace platform
