// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takestore.h"

#include <QList>

#include <cstdint>
#include <optional>

namespace orvalen {

// The take the keys act on: T plays it and C compares it, so the two always
// agree. The selected take, else the newest; nothing for an empty list. A
// take whose file is gone is still the one in hand (the caller says so).
std::optional<TakeInfo> takeInHand(const QList<TakeInfo> &takes, std::int64_t selectedId);

// The take the list selects once it is filled again: the take just kept
// (a new take is the one the learner wants to hear and compare), else the
// one selected before, else the newest; 0 for an empty list.
std::int64_t takeToSelect(const QList<TakeInfo> &takes, std::int64_t selectedBefore, std::int64_t justKept);

} // namespace orvalen
