// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/soundsources.h"

#include <QList>
#include <QString>

namespace orvalen {

// One line of the microphone chooser: `name` is what is stored and recorded
// from ("" for the server's default source, whichever it is at the time).
struct MicrophoneEntry {
    QString name;
    QString label;
    friend bool operator==(const MicrophoneEntry &, const MicrophoneEntry &) = default;
};

// The chooser's lines: the server's default first, named after the source
// it is now, then every source the server lists. A choice the server no
// longer lists (a headset unplugged) stays as a line of its own, so the
// choice is not lost and comes back with the device.
QList<MicrophoneEntry> microphoneEntries(const SoundSources &sources, const QString &chosen);

// What a take records from: the learner's choice while the server lists it,
// else the server's default. Without an answer from the server the choice
// is tried as it is.
QString microphoneToUse(const QString &chosen, const SoundSources &sources);

} // namespace orvalen
