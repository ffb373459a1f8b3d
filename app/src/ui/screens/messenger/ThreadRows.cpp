/*
 * Keeps running offsets for the rows of a thread, so that a scroll range can be turned into row
 * indexes by binary search. Offsets come from recompute, which assign calls itself; after
 * setMeasured the caller has to call it before positions reflect the new height.
 */
#include "ui/screens/messenger/ThreadRows.h"

#include <algorithm>

std::string ThreadRows::key(const Row& row)
{
    return row.notSent ? row.id + "!" : row.id;
}

void ThreadRows::assign(std::vector<Row> rows)
{
    rows_ = std::move(rows);
    recompute();
}

bool ThreadRows::has(const std::string& id) const
{
    return std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) { return row.id == id; });
}

bool ThreadRows::measured(std::size_t i) const
{
    return measured_.count(key(rows_[i])) != 0;
}

bool ThreadRows::setMeasured(std::size_t i, double h)
{
    // Compares with the height the row is placed at now, which may still be the estimate.
    const bool moved = h != height(i);
    measured_[key(rows_[i])] = h;
    return moved;
}

double ThreadRows::heightOf(const Row& row) const
{
    if (const auto it = measured_.find(key(row)); it != measured_.end()) return it->second;
    return estimate_;
}

void ThreadRows::recompute()
{
    // One entry more than there are rows, so the last is the total height, 0 for an empty thread.
    tops_.assign(rows_.size() + 1, 0);
    for (std::size_t i = 0; i < rows_.size(); ++i) tops_[i + 1] = tops_[i] + spacing_ + heightOf(rows_[i]);
}

std::pair<std::size_t, std::size_t> ThreadRows::within(double from, double to) const
{
    // Row i spans [tops_[i], tops_[i + 1]) with its gap: the first whose end passes `from`,
    // up to the first that starts at or after `to`.
    const auto first = std::upper_bound(tops_.begin() + 1, tops_.end(), from) - (tops_.begin() + 1);
    // With tops 0, 50, 100, 150, the range [50, 100) gives first 1 and last 2: row 1 alone.
    const auto last = std::lower_bound(tops_.begin(), tops_.end() - 1, to) - tops_.begin();
    return {static_cast<std::size_t>(first), std::max(static_cast<std::size_t>(first), static_cast<std::size_t>(last))};
}
