// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/practicematerial.h"

#include <QVector>

namespace orvalen::import {

class LibraryStore;

// The library's courses as the practice window and the exports read them. A
// sentence the import found no audio for is left out: it has nothing to play
// until the boundary editor gives it some.
QVector<PracticeMaterial> importedMaterials(LibraryStore &store);

} // namespace orvalen::import
