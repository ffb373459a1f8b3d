#pragma once

#include "platform/qt/FileStorage.h"

namespace platform::testing {

// Real file storage on a fresh temporary directory, deleted with the object.
class TempStorage : public FileStorage {
public:
    TempStorage();
    ~TempStorage() override;
    TempStorage(const TempStorage&) = delete;
    TempStorage& operator=(const TempStorage&) = delete;
};

}  // namespace platform::testing
