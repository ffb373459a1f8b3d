#pragma once
// A section break between the sidebar's module rows, with its section label.

#include "platform/display/Symbol.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class SidebarDivider : public platform::Symbol {
public:
    static constexpr const char* layoutName = "SidebarDivider";

    // The label of the n-th divider of a list (first = 1); later sections carry none.
    static std::string labelFor(int position);
    static std::shared_ptr<SidebarDivider> make(int position);

    const std::string& label() const;

protected:
    void built() override;

private:
    platform::TextField* txtLabel_ = nullptr;
};
