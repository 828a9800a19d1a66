// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace orvalen {

// Window measures are kept in twips, as the window's design gives them.
// 15 twips are one device-independent pixel (1/1440 inch at 96 dots per
// inch); Qt's high-DPI scaling maps those pixels to the screen.
constexpr int twips(int t)
{
    return t >= 0 ? (t + 7) / 15 : -((-t + 7) / 15);
}

constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

constexpr QSize twipsSize(int width, int height)
{
    return QSize(twips(width), twips(height));
}

} // namespace orvalen
