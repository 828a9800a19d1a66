// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <functional>

namespace orvalen {

// Runs the device's slow file work (rendering a MIDI file, merging a take
// into the recording, copying a save) on a worker: the call returns when
// `work` has finished, so the device's commands stay finished when they
// return, while the window's thread turns its event loop meanwhile (drawing,
// timers; no input, so no command can begin inside another). `what` says
// what is being done, for the window to show.
using SlowWork = std::function<void(const QString &what, const std::function<void()> &work)>;

// The plain form: a worker and a local event loop, showing nothing.
void waitOnWorker(const QString &what, const std::function<void()> &work);

} // namespace orvalen
