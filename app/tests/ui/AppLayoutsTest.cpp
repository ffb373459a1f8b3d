// Every symbol of the app's layouts builds, and every class bound to one finds the parts its
// code looks up (a missing part throws a LayoutError naming the symbol and the part).
#include "platform/display/LayoutLibrary.h"
#include "platform/testing/TestServices.h"
#include "ui/AppClasses.h"

#include <gtest/gtest.h>

namespace {

TEST(AppLayouts, EverySymbolBuildsWithThePartsItsClassLooksUp)
{
    platform::testing::installTestServices();
    registerAppClasses();
    auto& layouts = platform::LayoutLibrary::instance();
    layouts.create("CheckBox");  // loads the app's layout folder
    // Only the app's own layouts: other tests load symbols of their own into the library.
    const auto names = layouts.symbolNames(platform::LayoutLibrary::defaultDirectory());
    ASSERT_GT(names.size(), 10u);
    for (const auto& name : names) {
        try {
            const auto symbol = layouts.create(name);
            EXPECT_NE(symbol, nullptr) << name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << name << ": " << e.what();
        }
    }
}

}  // namespace
