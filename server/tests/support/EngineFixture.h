#pragma once

#include "store/Store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace velmora::test {

enum class Engine { Sqlite, Postgres };

// A fresh, empty store of the test's engine: a SQLite file in a folder of its own, or the
// throwaway PostgreSQL database of with-postgres.sh with its schema dropped. Without that
// database the PostgreSQL cases are skipped.
class EngineFixture : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Another store on the same data, as a second server would open it.
    [[nodiscard]] std::unique_ptr<Store> open() const;
    Store& store() { return *store_; }
    [[nodiscard]] const std::filesystem::path& folder() const { return dir_; }

    std::filesystem::path dir_;
    std::string conninfo_;
    std::unique_ptr<Store> store_;
};

}  // namespace velmora::test
