// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace orvalen {

// The colours of the windows' design.
inline const QColor kLightBlue(192, 192, 255);
inline const QColor kPink(255, 192, 255);
inline const QColor kBlue(0, 0, 255);

// A font asked for by the design's family name; the platform substitutes a
// font it has (see installFontSubstitutes).
QFont designFont(const QString &family, qreal pointSize, bool bold = false);

// Where the design's Chinese families are missing (anything but a Chinese
// Windows), map them to installed Simplified Chinese faces so the Han
// characters take their Simplified shapes. Once per application.
void installFontSubstitutes();

// Background colour of a widget that paints its own background.
void setBackground(QWidget *w, const QColor &colour);
// Background and text colour of an input widget (text box, combo box).
void setFieldColours(QWidget *w, const QColor &background, const QColor &text);
void setTextColour(QWidget *w, const QColor &colour);

// What the window system adds around a window with a title bar, as far as it
// can be known before the window is shown: mostly the title bar.
inline constexpr int kFrameRoomWidth = 8;
inline constexpr int kFrameRoomHeight = 40;

// Moves a top-level window to the centre of its screen's free area, its
// frame (title bar included) kept inside it.
void centreOnScreen(QWidget *w);

} // namespace orvalen
