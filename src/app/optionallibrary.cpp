// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/optionallibrary.h"

// Defined only where the libraries are opened on first use (the trainer);
// elsewhere they are linked and the weak reference stays null.
extern "C" const char *orvalen_lazy_library_missing(int which) __attribute__((weak));

namespace orvalen {

QString missingLibrary(OptionalLibrary which)
{
    if (!orvalen_lazy_library_missing)
        return {};
    return QString::fromLocal8Bit(orvalen_lazy_library_missing(int(which)));
}

} // namespace orvalen
