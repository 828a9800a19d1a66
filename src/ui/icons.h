// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace orvalen {

// The program's own pictures: SVG files under data/icons, compiled in.
// name: the file's base name ("play"). The pixmap fills size (in
// device-independent pixels) at the given device pixel ratio, keeping the
// picture's proportions; a name with no picture gives a null pixmap.
QPixmap iconPixmap(const QString &name, QSize size, qreal devicePixelRatio);

// Window icon of every window.
QIcon appIcon();

} // namespace orvalen
