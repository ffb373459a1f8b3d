#pragma once
// A row of the wizard's choice lists (allottees, monthly plans, lock-in periods): one text,
// the id it stands for, and two looks, 1 normal and 2 selected. A quick tap selects it among
// its holder's rows and reports its id.

#include "DisplayObject.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class TextField;
}

class SelectableListItem : public DisplayObject {
public:
    using SelectAction = std::function<void(const std::string& id)>;

    const std::string& id() const { return id_; }
    bool selected() const;
    platform::TextField& label() const { return *label_; }

protected:
    // The row of `layout`, showing `text` in its part `textPart`.
    template <class Row>
    static std::shared_ptr<Row> create(const char* layout, const char* textPart, SelectAction onSelect, std::string id,
                                       const std::string& text, bool selected);

private:
    void setUp(const char* textPart, SelectAction onSelect, std::string id, const std::string& text, bool selected);

    std::string id_;
    platform::TextField* label_ = nullptr;
};

#include "platform/display/LayoutLibrary.h"

template <class Row>
std::shared_ptr<Row> SelectableListItem::create(const char* layout, const char* textPart, SelectAction onSelect,
                                                std::string id, const std::string& text, bool selected)
{
    auto row = platform::LayoutLibrary::instance().create<Row>(layout);
    row->setUp(textPart, std::move(onSelect), std::move(id), text, selected);
    return row;
}
