// Store addresses the server cannot open are refused without repeating what may be a password.
#include "store/StoreFactory.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velmora {
namespace {

TEST(StoreFactory, AMistypedAddressIsRefusedWithoutItsPassword)
{
    try {
        StoreFactory::open("postgresq://velmora:s3cret-pw@db.example:5432/velmora", 1);
        FAIL() << "a mistyped address opened a store";
    } catch (const std::invalid_argument& refusal) {
        const std::string text = refusal.what();
        EXPECT_NE(text.find("postgresq:"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret-pw"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace velmora
