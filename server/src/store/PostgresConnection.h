/*
 * Declares the PostgreSQL form of SqlConnection: one connection together with the statements
 * prepared on it.
 */
#pragma once

#include "store/SqlConnection.h"

#include <map>
#include <string>

// Declared here so that users of this header need not include libpq's.
struct pg_conn;

namespace velmora {

class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& conninfo);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    SqlRows run(std::string_view sql, std::span<const SqlValue> params) override;
    void begin() override;
    void commit() override;
    void rollback() override;

    // `?` placeholders become `$1`, `$2` ...; our statements hold no `?` inside literals.
    static std::string numberedPlaceholders(std::string_view sql);

private:
    const std::string& statementName(std::string_view sql, std::span<const SqlValue> params);

    // Owned and closed by the destructor, hence no copying.
    pg_conn* conn_ = nullptr;
    // From SQL text, still with its ?, to prepared name; std::less<> lets find() take a
    // string_view.
    std::map<std::string, std::string, std::less<>> statements_;
};

}  // namespace velmora
