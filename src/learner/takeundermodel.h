// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

namespace orvalen {

// A take and the model that may play under it (the learner speaks along
// with the model): what happens when the recording, the keeping of its take
// and the model each end, in whatever order they come. The model plays to
// its end even when the recording stops by itself (the learner fell silent
// or the time ran out); only a stop by hand stops it too. The take is
// settled, and a drill may go on to compare it, once it has been kept or
// refused and the model is silent, so the comparison never cuts the model
// off. Pure logic; the shadowing panel feeds it.
class TakeUnderModel {
public:
    void start(bool modelPlays)
    {
        m_modelPlaying = modelPlays;
        m_takePending = true;
    }
    // True: stop the model now.
    bool recordingEnded(bool byHand)
    {
        if (!byHand || !m_modelPlaying)
            return false;
        m_modelPlaying = false;
        return true;
    }
    // The take has been kept or refused. True: it is settled now.
    bool takeDone()
    {
        m_takePending = false;
        return !m_modelPlaying;
    }
    // The model has ended, or something else took its place. True: the take
    // it waited for is settled now.
    bool modelEnded()
    {
        const bool was = m_modelPlaying;
        m_modelPlaying = false;
        return was && !m_takePending;
    }
    bool modelPlaying() const { return m_modelPlaying; }

private:
    bool m_modelPlaying = false;
    bool m_takePending = false;
};

} // namespace orvalen
