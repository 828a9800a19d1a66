// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "sentencespeech.h"

#include "analysis/pausedetector.h"

#include <algorithm>

namespace orvalen::import {

std::vector<SentenceSpeech> findSpeechWithin(const std::vector<float> &samples, const std::vector<Stretch> &stretches)
{
    // Every result starts as NoSpeech with both times 0, so empty samples or no stretches give
    // that for each stretch.
    std::vector<SentenceSpeech> found(stretches.size());
    if (samples.empty() || stretches.empty())
        return found;
    const PauseDetector detector(samples);
    // Every stretch of speech, however short the pauses between them, so a
    // stretch that crosses a mark shows as one.
    const std::vector<Span> speech = detector.speech(1);
    const std::int64_t units = detector.units();
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        // Clamping to the recording means a stretch past its end, or one with end before start,
        // ends with to <= from and is reported as NoSpeech.
        const std::int64_t from = std::max<std::int64_t>(0, stretches[k].start);
        const std::int64_t to = std::min(stretches[k].end, units);
        SentenceSpeech &s = found[k];
        // Binary search for the first run that ends after `from`, which relies on the detector's
        // runs being in time order.
        auto run = std::lower_bound(speech.begin(), speech.end(), from,
                                    [](const Span &r, std::int64_t at) { return r.end <= at; });
        std::int64_t first = -1;
        std::int64_t last = -1;
        float loudest = -200.0f;
        // first and last take whole runs, so they can lie outside the marks; only the loudness
        // scan below is cut to the stretch.
        for (; run != speech.end() && run->start < to; ++run) {
            if (first < 0)
                first = run->start;
            last = run->end;
            for (std::int64_t u = std::max(run->start, from); u < std::min(run->end, to); ++u)
                loudest = std::max(loudest, detector.levelDb(u));
        }
        // Order matters: a run touching or crossing a mark wins over loudness. Stretch 100–200
        // with a run 90–150 gives first 90 <= 100, so RunsIntoMark.
        if (first < 0 || to <= from)
            s.trouble = SpeechTrouble::NoSpeech;
        else if (first <= from || last >= to)
            s.trouble = SpeechTrouble::RunsIntoMark;
        else if (loudest < detector.speechLevelDb() - kQuietSentenceDb)
            s.trouble = SpeechTrouble::Quiet;
        else
            s = {first, last, SpeechTrouble::None};
    }
    return found;
}

std::vector<SentenceSpeech> findSentenceSpeech(const std::vector<float> &samples, const std::vector<std::int64_t> &ends)
{
    std::vector<Stretch> stretches;
    std::int64_t from = 0;
    for (const std::int64_t end : ends) {
        stretches.push_back({from, end});
        // The max keeps starts from going back: ends 50, 40 give {0,50} and {50,40}, and the
        // second is NoSpeech.
        from = std::max(from, end);
    }
    return findSpeechWithin(samples, stretches);
}

QString speechTroubleText(SpeechTrouble trouble)
{
    switch (trouble) {
    case SpeechTrouble::None:
        return {};
    case SpeechTrouble::NoSpeech:
        return QStringLiteral("no speech between its marks");
    case SpeechTrouble::RunsIntoMark:
        return QStringLiteral("speech runs into a mark");
    case SpeechTrouble::Quiet:
        return QStringLiteral("speech too quiet to tell from the silence");
    }
    // Reached only for a value outside the enum's named cases.
    return {};
}

} // namespace orvalen::import
