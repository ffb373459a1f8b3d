/*
 * Keeps named values in a list, in the order they were added, and packs that list into one text
 * and back. Lookups walk from the front, so the first of several equal names is the one found.
 */
#include "store/Fields.h"

#include <algorithm>

namespace velmora {

namespace {
constexpr char kNameEnd = '\x1F';
constexpr char kFieldEnd = '\x1E';
}  // namespace

Fields::Fields(std::initializer_list<std::pair<std::string, std::string>> items) : items_(items) {}

void Fields::set(std::string_view name, std::string value)
{
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == name; });
    if (it != items_.end()) {
        // Replacing in place keeps the field's position.
        it->second = std::move(value);
        return;
    }
    items_.emplace_back(std::string(name), std::move(value));
}

std::string Fields::get(std::string_view name) const
{
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return item.first == name; });
    // A missing name and an empty value look the same here; has() tells them apart.
    return it == items_.end() ? std::string() : it->second;
}

bool Fields::has(std::string_view name) const
{
    return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item.first == name; });
}

std::string Fields::encode() const
{
    std::string out;
    for (const auto& [name, value] : items_) {
        out += name;
        out += kNameEnd;
        out += value;
        out += kFieldEnd;
    }
    return out;
}

Fields Fields::decode(std::string_view encoded)
{
    Fields fields;
    while (!encoded.empty()) {
        const auto nameEnd = encoded.find(kNameEnd);
        const auto fieldEnd = encoded.find(kFieldEnd);
        // Decoding stops at the first incomplete field and keeps those before it. A field end
        // ahead of the name end means this field has no name separator of its own.
        if (nameEnd == std::string_view::npos || fieldEnd == std::string_view::npos || nameEnd > fieldEnd) break;
        fields.items_.emplace_back(std::string(encoded.substr(0, nameEnd)),
                                   std::string(encoded.substr(nameEnd + 1, fieldEnd - nameEnd - 1)));
        encoded.remove_prefix(fieldEnd + 1);
    }
    return fields;
}

}  // namespace velmora
