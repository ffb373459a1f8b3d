#pragma once
// Stands in for a module screen that a coming update brings: it shows the module's title and
// says that the screen arrives soon, so every module of the sidebar leads somewhere.

#include "platform/display/Symbol.h"

#include <memory>
#include <string>

namespace platform {
class TextField;
}

class PlaceholderScreen : public platform::Symbol {
public:
    static constexpr const char* layoutName = "PlaceholderScreen";

    // Scaled like every module screen: the design width takes the screen width.
    static std::shared_ptr<PlaceholderScreen> make(const std::string& title);

    const std::string& heading() const;

protected:
    void built() override;

private:
    platform::TextField* txtHeading_ = nullptr;
};
