// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

namespace orvalen {

// Watches the microphone level block by block while a take records and
// decides what the learner is told and when the take ends by itself. Pure
// logic, fed with the level of each block.
class TakeMonitor {
public:
    // Speech is louder than this; after speech, this long below it ends the take.
    static constexpr double kSpeechDb = -40.0;
    static constexpr double kSilenceToStopSeconds = 0.8;
    // A block peak this close to full scale is clipping.
    static constexpr double kClippingDb = -0.1;
    // No block louder than this after this long: the microphone is too quiet.
    static constexpr double kTooQuietDb = -45.0;
    static constexpr double kTooQuietAfterSeconds = 1.5;

    enum class Verdict { Continue, SpeechEnded, TimeUp };

    // `maxSeconds` <= 0 means no time limit.
    explicit TakeMonitor(double maxSeconds = 0.0) : m_maxSeconds(maxSeconds) {}

    Verdict feed(double peakDb, double rmsDb, double blockSeconds);

    bool clipping() const { return m_clipping; } // the last block clipped
    bool tooQuiet() const { return m_tooQuiet; }
    bool heardSpeech() const { return m_heardSpeech; }
    double seconds() const { return m_seconds; }

private:
    double m_maxSeconds;
    double m_seconds = 0.0;
    double m_quietFor = 0.0;
    double m_loudest = -200.0;
    bool m_heardSpeech = false;
    bool m_clipping = false;
    bool m_tooQuiet = false;
};

} // namespace orvalen
