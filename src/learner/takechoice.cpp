// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takechoice.h"

#include <algorithm>

namespace orvalen {

namespace {
// Chooses a take from a list that is newest first: the one the keys act on, and the one to select
// after a refill. Id 0 means none, and listed never matches it.
bool listed(const QList<TakeInfo> &takes, std::int64_t id)
{
    return id != 0 && std::any_of(takes.begin(), takes.end(), [id](const TakeInfo &t) { return t.id == id; });
}
} // namespace

std::optional<TakeInfo> takeInHand(const QList<TakeInfo> &takes, std::int64_t selectedId)
{
    // For example, ids [9, 7, 4] with selectedId 5 give take 9, the newest.
    for (const TakeInfo &take : takes)
        if (take.id == selectedId)
            return take;
    if (takes.isEmpty())
        return std::nullopt;
    return takes.first(); // the list is newest first
}

std::int64_t takeToSelect(const QList<TakeInfo> &takes, std::int64_t selectedBefore, std::int64_t justKept)
{
    // For example, takes [9, 7] with justKept 9 and selectedBefore 7 give 9; justKept 0 and
    // selectedBefore 3 also give 9.
    if (listed(takes, justKept))
        return justKept;
    if (listed(takes, selectedBefore))
        return selectedBefore;
    return takes.isEmpty() ? 0 : takes.first().id;
}

} // namespace orvalen
