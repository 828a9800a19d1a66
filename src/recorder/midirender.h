// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QStringList>

namespace orvalen {

// General MIDI soundfonts the system's packages install, in order of choice.
QStringList defaultSoundFonts();

// Renders a standard MIDI file through FluidSynth with the first soundfont
// of `soundFonts` that loads, into a 16-bit stereo WAV at 44.1 kHz that the
// recorder then plays like any wave file. False with a message for the
// learner when there is no soundfont or the file is not MIDI.
bool renderMidiToWave(const QString &midiPath, const QStringList &soundFonts, const QString &wavePath, QString *error);

} // namespace orvalen
