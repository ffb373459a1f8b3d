#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string>;

// One result row; NULL reads as nothing.
class SqlRow {
public:
    explicit SqlRow(std::vector<std::optional<std::string>> values) : values_(std::move(values)) {}
    [[nodiscard]] std::string text(std::size_t column) const;
    [[nodiscard]] std::int64_t integer(std::size_t column) const;
    [[nodiscard]] bool isNull(std::size_t column) const;

private:
    std::vector<std::optional<std::string>> values_;
};

using SqlRows = std::vector<SqlRow>;

// One database connection. Statements use `?` placeholders; each back-end translates them.
// Errors are thrown as StoreError.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    virtual SqlRows run(std::string_view sql, std::span<const SqlValue> params) = 0;
    // Starts a transaction that may write; SQLite takes its write lock up front so that
    // two writers never deadlock on an upgrade.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // Called now and then while no one uses the connection, to let go of what it holds idle.
    virtual void idle() {}
};

}  // namespace velmora
