// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

class QTreeView;

namespace orvalen {

// The on-demand list's columns fitted to what the list shows of its rows:
// the number column wide enough for any row number, the Chinese and English
// columns sharing the rest one to two, the three data columns one pixel each.
// Nothing runs under the vertical scroll bar and nothing needs a sideways one.
void fitSentenceColumns(QTreeView *list);

// Fits them now and again whenever the visible width changes (the window
// is scaled, the vertical scroll bar comes or goes).
void keepSentenceColumnsFitted(QTreeView *list);

} // namespace orvalen
