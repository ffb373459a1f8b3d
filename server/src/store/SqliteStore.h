#pragma once

#include "store/SqlStore.h"

#include <chrono>
#include <string>

namespace velmora {

// The default store: one SQLite file in WAL mode, readers in parallel with one writer.
// Reads reuse a snapshot for up to `snapshotReuse` (see SqliteConnection): this process's own
// writes are seen at once, other processes' writes within that time.
class SqliteStore : public SqlStore {
public:
    static constexpr std::chrono::microseconds kSnapshotReuse{2000};
    // How often free connections let go of old snapshots and run a due checkpoint.
    static constexpr std::chrono::microseconds kIdleSweep{2000};

    SqliteStore(const std::string& path, std::size_t connections,
                std::chrono::microseconds snapshotReuse = kSnapshotReuse);
};

}  // namespace velmora
