#pragma once

#include "store/SqlConnection.h"
#include "store/TicketLock.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace velmora {

class SqliteConnection : public SqlConnection {
public:
    // `writeLock` is shared by the connections of one store: writers of this process queue on
    // it in turn instead of in SQLite's busy handler, which sleeps in steps of milliseconds.
    SqliteConnection(const std::string& path, std::shared_ptr<TicketLock> writeLock);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlRows run(std::string_view sql, std::span<const SqlValue> params) override;
    void begin() override;
    void commit() override;
    void rollback() override;

private:
    sqlite3_stmt* prepared(std::string_view sql);
    [[noreturn]] void fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    std::shared_ptr<TicketLock> writeLock_;
    std::unique_lock<TicketLock> transactionLock_;
    // Hashed: an ordered map compared the long, alike SQL texts several times per statement.
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view sql) const { return std::hash<std::string_view>{}(sql); }
    };
    std::unordered_map<std::string, sqlite3_stmt*, SqlHash, std::equal_to<>> statements_;
};

} // namespace velmora
