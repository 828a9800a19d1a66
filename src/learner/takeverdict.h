// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "learner/takefile.h"

#include <QString>

namespace orvalen {

// Why a take that has ended is not kept.
enum class TakeRefusal { None, MicrophoneFailed, NoSound, TooShort, NoSpeech };

// Decided as the recording ends, from what it holds: `ranSeconds` is how
// long the recording ran, `recordedSeconds` what the microphone delivered
// of it. A recording stopped at once is too short even when the microphone
// had not yet delivered anything (its first block comes later).
TakeRefusal refusalOnEnd(bool microphoneFailed, double ranSeconds, double recordedSeconds);

// What the learner is told; empty for None.
QString refusalMessage(TakeRefusal refusal);

// Whether the take holds speech, by the analysis' own speech detection (the
// one the comparison uses): a take of silence or of a quiet room's noise is
// not kept. Slow for long takes: call it on a worker.
bool takeHasSpeech(const TakeAudio &take);

} // namespace orvalen
