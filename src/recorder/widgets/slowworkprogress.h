// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "recorder/slowwork.h"

class QWidget;

namespace orvalen {

// The device's slow work with the window showing it: a busy progress box
// over `window` saying what is being done, when the work takes long enough
// to be seen (a short save shows nothing).
SlowWork slowWorkShownOver(QWidget *window);

} // namespace orvalen
