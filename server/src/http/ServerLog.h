#pragma once

#include <cstdint>
#include <string_view>

namespace velmora {

// One line per event on standard error, whole lines only even from many threads.
// Callers keep secrets out: the access line takes the query only when it may be shown.
class ServerLog {
public:
    // Text lines for a person ("TIME LEVEL TEXT"), or one JSON object a line for a log shipper.
    enum class Format { Text, Json };

    static void setAccessEnabled(bool enabled);
    static void setFormat(Format format);
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void access(std::string_view method, std::string_view path, std::string_view shownQuery, int status,
                       std::size_t bytes, std::int64_t micros);
};

}  // namespace velmora
