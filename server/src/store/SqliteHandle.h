#pragma once

#include "store/SqlConnection.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

// One open SQLite database with its prepared statements, kept for the life of the handle.
// Not thread-safe: its owner serialises the use.
class SqliteHandle {
public:
    explicit SqliteHandle(const std::string& path);
    ~SqliteHandle();
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;

    sqlite3_stmt* prepared(std::string_view sql);
    SqlRows step(sqlite3_stmt* statement, std::string_view sql, std::span<const SqlValue> params);
    SqlRows run(std::string_view sql, std::span<const SqlValue> params) { return step(prepared(sql), sql, params); }
    void execute(std::string_view sql) { run(sql, {}); }
    // Ends an open transaction without a word; nothing it could say would help the caller.
    void endQuietly();
    bool inTransaction() const;
    // Called after each commit with the WAL's size in frames; replaces SQLite's own checkpoints.
    void onCommit(std::function<void(int frames)> hook);
    // Copies what it can of the WAL into the database, waiting for no one.
    void checkpoint();

private:
    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::function<void(int)> commitHook_;
    // Hashed: an ordered map compared the long, alike SQL texts several times per statement.
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, SqlHash, std::equal_to<>> statements_;
};

}  // namespace velmora
