#pragma once

#include "store/SqlConnection.h"
#include "store/TicketLock.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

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
    std::map<std::string, sqlite3_stmt*, std::less<>> statements_;
};

} // namespace velmora
