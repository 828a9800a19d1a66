// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takemonitor.h"

#include <algorithm>

namespace orvalen {

TakeMonitor::Verdict TakeMonitor::feed(double peakDb, double rmsDb, double blockSeconds)
{
    m_seconds += blockSeconds;
    m_loudest = std::max(m_loudest, rmsDb);
    // Only the latest block's peak counts: one clipped block sets this, and the next block below
    // -0.1 dBFS clears it.
    m_clipping = peakDb >= kClippingDb;
    // m_loudest only rises, so once any block's RMS exceeds -45 dB the microphone is never called
    // too quiet again; before 1.5 s it never is.
    m_tooQuiet = m_seconds >= kTooQuietAfterSeconds && m_loudest < kTooQuietDb;
    if (rmsDb > kSpeechDb) {
        m_heardSpeech = true;
        m_quietFor = 0.0;
    } else if (m_heardSpeech) {
        m_quietFor += blockSeconds;
    }
    // The 1e-9 slack lets summed block times reach a threshold: sixteen 0.05 s blocks may add to
    // just under 0.8.
    if (m_heardSpeech && m_quietFor >= kSilenceToStopSeconds - 1e-9)
        return Verdict::SpeechEnded;
    if (m_maxSeconds > 0.0 && m_seconds >= m_maxSeconds - 1e-9)
        return Verdict::TimeUp;
    return Verdict::Continue;
}

} // namespace orvalen
