/*
 * Reads a result row's columns, which arrive as text; a column number out of range throws.
 */
#include "store/SqlConnection.h"

#include "store/Store.h"

#include <charconv>

namespace velmora {

std::string SqlRow::text(std::size_t column) const
{
    return values_.at(column).value_or(std::string());
}

std::int64_t SqlRow::integer(std::size_t column) const
{
    const auto& value = values_.at(column);
    if (!value || value->empty()) return 0;
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), out);
    // NULL and empty text read as 0, but "12a" leaves a character unread after 12 and so throws.
    if (ec != std::errc() || end != value->data() + value->size())
        throw StoreError("column " + std::to_string(column) + " is not an integer: " + *value);
    return out;
}

bool SqlRow::isNull(std::size_t column) const
{
    return !values_.at(column).has_value();
}

}  // namespace velmora
