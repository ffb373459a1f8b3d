/*
 * Runs SQL on one libpq connection, preparing a statement text the first time it is seen and
 * reusing it by name afterwards. run() checks the connection, binds the parameters as text,
 * executes and copies the rows out, and the transaction calls go through it too. Failures surface
 * as StoreError.
 */
#include "store/PostgresConnection.h"

#include "store/Store.h"

#include <libpq-fe.h>

#include <memory>

namespace velmora {

namespace {

constexpr Oid kInt8Oid = 20;

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

void check(pg_conn* conn, const ResultPtr& result, std::string_view sql)
{
    const auto status = PQresultStatus(result.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    throw StoreError("PostgreSQL: " + std::string(PQerrorMessage(conn)) + " (" + std::string(sql.substr(0, 80)) + ")");
}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str()))
{
    if (PQstatus(conn_) != CONNECTION_OK) {
        // The message belongs to the connection, so it is copied before PQfinish frees it.
        const std::string reason = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError("cannot connect to PostgreSQL: " + reason);
    }
    run("SET client_min_messages TO WARNING", {});
}

PostgresConnection::~PostgresConnection()
{
    PQfinish(conn_);
}

std::string PostgresConnection::numberedPlaceholders(std::string_view sql)
{
    std::string out;
    // Numbering starts at 1: "a = ? AND b = ?" becomes "a = $1 AND b = $2".
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

const std::string& PostgresConnection::statementName(std::string_view sql, std::span<const SqlValue> params)
{
    if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
    // Names follow the cache size: s0, s1 and so on. A failed prepare adds nothing to the cache,
    // so its name is used again.
    std::string name = "s" + std::to_string(statements_.size());
    std::vector<Oid> types;
    // Type 0 leaves the choice to the server. The types are settled by the first call with this
    // text and kept for later ones.
    for (const auto& value : params) types.push_back(std::holds_alternative<std::int64_t>(value) ? kInt8Oid : 0);
    const std::string numbered = numberedPlaceholders(sql);
    ResultPtr result(PQprepare(conn_, name.c_str(), numbered.c_str(), static_cast<int>(types.size()), types.data()),
                     &PQclear);
    check(conn_, result, sql);
    return statements_.emplace(std::string(sql), std::move(name)).first->second;
}

SqlRows PostgresConnection::run(std::string_view sql, std::span<const SqlValue> params)
{
    if (PQstatus(conn_) != CONNECTION_OK) {
        PQreset(conn_);
        // Prepared statements end with the old session, so their cached names must go too.
        statements_.clear();
        if (PQstatus(conn_) != CONNECTION_OK)
            throw StoreError("PostgreSQL connection lost: " + std::string(PQerrorMessage(conn_)));
    }
    std::vector<std::string> texts;
    texts.reserve(params.size());
    std::vector<const char*> values;
    for (const auto& value : params) {
        if (const auto* integer = std::get_if<std::int64_t>(&value))
            texts.push_back(std::to_string(*integer));
        else if (const auto* text = std::get_if<std::string>(&value))
            texts.push_back(*text);
        else
            texts.emplace_back();
    }
    // Pointers are taken once texts has stopped growing, as a move of its elements could leave
    // them dangling. A null pointer is how libpq takes NULL.
    for (std::size_t i = 0; i < params.size(); ++i)
        values.push_back(std::holds_alternative<std::nullptr_t>(params[i]) ? nullptr : texts[i].c_str());
    const std::string& name = statementName(sql, params);
    ResultPtr result(
        PQexecPrepared(conn_, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr, nullptr, 0),
        &PQclear);
    check(conn_, result, sql);
    SqlRows rows;
    const int columns = PQnfields(result.get());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        std::vector<std::optional<std::string>> row;
        for (int c = 0; c < columns; ++c) {
            // NULL has to be asked for separately, because PQgetvalue gives empty text for it.
            if (PQgetisnull(result.get(), r, c))
                row.emplace_back();
            else
                row.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                             static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
        }
        rows.emplace_back(std::move(row));
    }
    return rows;
}

void PostgresConnection::begin()
{
    run("BEGIN", {});
}

void PostgresConnection::commit()
{
    run("COMMIT", {});
}

void PostgresConnection::rollback()
{
    // An idle state means the transaction is already over, as after a COMMIT the server turned
    // down, and there is nothing to undo.
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) run("ROLLBACK", {});
}

}  // namespace velmora
