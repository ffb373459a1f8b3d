#pragma once
// One category tab of the shopping catalogue: its text on one line over a drawn body whose
// look tells whether it is the selected one. A long text widens the body, keeping equal
// margins each side.

#include "platform/display/Symbol.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class MercavoTabItem : public platform::Symbol {
public:
    static constexpr const char* layoutName = "MercavoTabItem";
    static constexpr int normalLook = 1;
    static constexpr int selectedLook = 2;

    static std::shared_ptr<MercavoTabItem> make(const std::string& strName);

    const std::string& name() const;
    platform::TextField& txtTabName() const { return *txtTabName_; }
    platform::Symbol& tabBody() const { return *tabBody_; }
    void setSelected(bool selected);

protected:
    void built() override;

private:
    void fitBody();

    platform::TextField* txtTabName_ = nullptr;
    platform::Symbol* tabBody_ = nullptr;
};
