#pragma once

#include "store/Store.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The shape of every stored collection and of its answer: the root element, an optional
// list element under it, the element of each entry (none: a single record whose fields
// stand directly under the root) and the fields in the order the app reads them.
struct CollectionSpec {
    std::string_view name;
    std::string_view root;
    std::string_view list;
    std::string_view item;
    std::vector<std::string_view> fields;
    EntryOrder order = EntryOrder::Oldest;
    std::string_view keyField;  // the field that names an entry, if any
    bool owned = false;         // entries belong to an owner: a person, user type, category or duration
};

class Collections {
public:
    static const std::vector<CollectionSpec>& all();
    // The spec of that name; throws std::out_of_range for a name we do not know.
    static const CollectionSpec& get(std::string_view name);
    static const CollectionSpec* find(std::string_view name);

    // The answer for a spec: single records take the first entry, lists every entry.
    static std::string answer(const CollectionSpec& spec, const std::vector<Entry>& entries);
};

}  // namespace velmora
