#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// An ordered list of named text values: one stored record, feed entry or catalogue item.
// Order matters because the app reads some answers by position.
class Fields {
public:
    Fields() = default;
    Fields(std::initializer_list<std::pair<std::string, std::string>> items);

    void set(std::string_view name, std::string value);
    [[nodiscard]] std::string get(std::string_view name) const;
    [[nodiscard]] bool has(std::string_view name) const;
    [[nodiscard]] const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

    // One text column in the store. The separators are control characters that
    // text checks keep out of every stored value, so they never need escaping.
    [[nodiscard]] std::string encode() const;
    static Fields decode(std::string_view encoded);

    bool operator==(const Fields&) const = default;

private:
    std::vector<std::pair<std::string, std::string>> items_;
};

}  // namespace velmora
