// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace orvalen {

// Runs a step once a shown window has been painted for the first time, so
// work the first picture does not need stays off the way to it. The step
// runs once, from the event loop right after that paint; if the window is
// not painted within fallbackMs (not shown yet, started minimised), it runs
// then. A window destroyed first takes the step with it.
void runAfterFirstPaint(QWidget *window, std::function<void()> step, int fallbackMs = 1000);

} // namespace orvalen
