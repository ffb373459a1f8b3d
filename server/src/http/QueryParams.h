#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// The decoded query of a request, in the order sent. Parsing refuses bad percent encoding,
// repeated names and text that TextCheck refuses, each with HttpError 400.
class QueryParams {
public:
    QueryParams() = default;
    static QueryParams parse(std::string_view query);
    // Also used for the form fields of multipart bodies.
    void add(std::string name, std::string value);

    [[nodiscard]] std::optional<std::string> find(std::string_view name) const;
    // The value, or HttpError 400 naming the missing parameter.
    [[nodiscard]] const std::string& require(std::string_view name) const;
    // Like require, but the value must be 1 to maxDigits decimal digits.
    [[nodiscard]] const std::string& requireDigits(std::string_view name, std::size_t maxDigits) const;
    [[nodiscard]] std::string value(std::string_view name) const { return find(name).value_or(std::string()); }

private:
    [[nodiscard]] const std::string* lookup(std::string_view name) const;

    std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace velmora
