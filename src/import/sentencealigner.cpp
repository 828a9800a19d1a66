// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "sentencealigner.h"

#include "textwords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvalen::import {

namespace {

// A sentence is taken to be in a run of segments when the words heard there
// agree with its words better than this (see wordSimilarity); unrelated
// sentences of everyday English share a few small words and stay well under.
constexpr double kMatchThreshold = 0.35;
// Below this a match is kept but flagged.
constexpr double kWeakMatch = 0.55;
// Leaving a sentence or a segment out costs a little, so a real match is
// always preferred to two omissions.
constexpr float kSkipCost = 0.02f;
// A sentence said with pauses inside it spans a few segments.
constexpr int kMaxSegmentsPerSentence = 6;
// A sentence's length may differ from its share of the text by this factor
// before it is flagged.
constexpr double kDurationFactor = 1.8;
// Where a sentence is looked for without subtitle times: its share of the
// text, give or take this much of the recording (at least 30 s).
constexpr double kWindowShare = 0.1;
constexpr std::int64_t kMinWindowUnits = 3000;
// Around a subtitle's time.
constexpr std::int64_t kHintWindowUnits = 1000;
// A pause this long or longer makes a fully trusted boundary.
constexpr double kSurePauseUnits = 40.0;
// At most this much of the silence after the last sentence goes with it.
constexpr std::int64_t kEdgeUnits = 50;
// A sentence begins this long (150 ms) before its speech, as the bundled
// courses' marks do: the learner hears the first word at once, and the
// pause for repeating stays with the sentence before it.
constexpr std::int64_t kLeadUnits = 15;
// The first word heard this long (800 ms) after its stretch of sound began:
// what came before it is music or noise the pauses could not tell from
// speech (an intro running into the first sentence), longer than a first
// word the recogniser missed.
constexpr std::int64_t kSoundBeforeSpeechUnits = 80;
// Two words heard one after the other in a sentence said without a pause
// begin at most this long (1 s) apart, even with a word missed between them.
constexpr std::int64_t kWordGapUnits = 100;

// Kept small: the table has a cell per sentence and segment, millions for
// a recording of two hours.
struct Step {
    enum Kind : std::uint8_t { None, Match, SkipSentence, SkipSegment } kind = None;
    std::uint8_t segments = 0;
    float similarity = 0.0f;
};

// An item with the extent of its speech, before its boundaries are placed.
struct Placed {
    ImportItem item;
    Span speech{-1, -1};
    double matchFactor = 1.0;
    bool soundBefore = false; // speech.start is the first word's, after music or noise
};

double pauseFactor(std::int64_t gap)
{
    return std::clamp(double(gap) / kSurePauseUnits, 0.0, 1.0);
}

void flagOnce(ImportItem &item, ItemFlag flag)
{
    if (!item.flagged())
        item.flag = flag;
}

// Music or noise running into a sentence: its speech starts where the quiet
// before its first word ends, and its lead reaches no further back than that
// quiet, so it holds none of the sound. Without a quiet there, at the word.
// Returns the earliest start the lead may take.
std::int64_t afterSoundBefore(Placed &p, const PauseDetector &pauses)
{
    // The recogniser's word times are a few frames off the sound's.
    constexpr std::int64_t kSlackUnits = 10;
    std::int64_t quietEnd = std::min(p.speech.start + kSlackUnits, pauses.units() - 1);
    const std::int64_t lowest = std::max<std::int64_t>(0, p.speech.start - 2 * kLeadUnits);
    while (quietEnd >= lowest && pauses.speechAt(quietEnd))
        --quietEnd;
    if (quietEnd < lowest)
        return p.speech.start - kLeadUnits;
    std::int64_t quietStart = quietEnd;
    while (quietStart > lowest && !pauses.speechAt(quietStart - 1))
        --quietStart;
    p.speech.start = std::max(p.speech.start - kSlackUnits, quietEnd + 1);
    return quietStart;
}

// Puts every boundary a short lead before the next stretch of speech (in the
// middle of a pause too short for the lead), and each sentence without audio
// where it would have been.
ImportItems placeBoundaries(std::vector<Placed> placed, const PauseDetector &pauses)
{
    const std::int64_t total = pauses.units();
    int previous = -1;
    for (size_t k = 0; k < placed.size(); ++k) {
        Placed &p = placed[k];
        if (p.speech.start < 0)
            continue;
        double factor = 1.0;
        const std::int64_t earliest = p.soundBefore ? afterSoundBefore(p, pauses) : 0;
        if (previous < 0) {
            const std::int64_t room = p.speech.start / 2;
            p.item.start = std::max(earliest, p.speech.start - std::min(kLeadUnits, room));
            factor = std::min(factor, pauseFactor(2 * std::min(kEdgeUnits, room)));
        } else {
            Placed &before = placed[size_t(previous)];
            const std::int64_t gap = p.speech.start - before.speech.end;
            const std::int64_t boundary =
                std::max(earliest, p.speech.start - std::clamp<std::int64_t>(gap / 2, 0, kLeadUnits));
            before.item.end = boundary;
            p.item.start = boundary;
            factor = pauseFactor(gap);
            before.item.confidence = std::min(before.item.confidence, factor * before.matchFactor);
            if (gap <= 0 || pauses.speechAt(boundary)) {
                flagOnce(before.item, ItemFlag::SpeechAtBoundary);
                flagOnce(p.item, ItemFlag::SpeechAtBoundary);
            }
        }
        p.item.confidence = factor * p.matchFactor;
        previous = int(k);
    }
    if (previous >= 0) {
        Placed &last = placed[size_t(previous)];
        const std::int64_t tail = std::min(kEdgeUnits, (total - last.speech.end) / 2);
        last.item.end = last.speech.end + std::max<std::int64_t>(0, tail);
        last.item.confidence = std::min(last.item.confidence, pauseFactor(2 * tail) * last.matchFactor);
    }
    // Sentences without audio sit at the next boundary (the end of the last
    // one after the audio).
    ImportItems items;
    std::int64_t at = placed.empty() || previous < 0 ? 0 : placed[size_t(previous)].item.end;
    for (size_t k = placed.size(); k-- > 0;) {
        if (placed[k].speech.start >= 0) {
            at = placed[k].item.start;
            continue;
        }
        placed[k].item.start = placed[k].item.end = at;
        placed[k].item.confidence = 0.0;
    }
    for (Placed &p : placed)
        items.push_back(std::move(p.item));
    return items;
}

class Aligner {
public:
    Aligner(const std::vector<TextSentence> &sentences, const std::vector<HeardSegment> &segments)
        : m_sentences(sentences), m_segments(segments), n(int(sentences.size())), m(int(segments.size()))
    {
        m_words.reserve(sentences.size());
        for (const TextSentence &s : sentences) {
            m_words.push_back(wordsOf(s.english));
            m_chars.push_back(std::max<qsizetype>(1, s.english.size()));
        }
        measureRate();
    }

    std::vector<Placed> align()
    {
        const size_t width = size_t(m) + 1;
        constexpr float kNone = -std::numeric_limits<float>::infinity();
        m_score.assign((size_t(n) + 1) * width, kNone);
        m_step.assign(m_score.size(), Step{});
        m_score[0] = 0.0;
        for (int i = 0; i <= n; ++i)
            for (int j = 0; j <= m; ++j) {
                const float here = m_score[size_t(i) * width + size_t(j)];
                if (here == kNone)
                    continue;
                if (j < m)
                    offer(i, j + 1, here - kSkipCost, {Step::SkipSegment, 1, 0.0f});
                if (i < n)
                    offer(i + 1, j, here - kSkipCost, {Step::SkipSentence, 0, 0.0f});
                if (i < n)
                    for (int k = 1; k <= kMaxSegmentsPerSentence && j + k <= m; ++k) {
                        if (!inWindow(i, j, k))
                            continue;
                        const double similarity = similarityOf(i, j, k);
                        const double gain = similarity - kMatchThreshold - durationPenalty(i, j, k);
                        if (gain > 0)
                            offer(i + 1, j + k, float(here + gain), {Step::Match, std::uint8_t(k), float(similarity)});
                    }
            }
        return traceBack();
    }

private:
    void offer(int i, int j, float score, Step step)
    {
        const size_t cell = size_t(i) * (size_t(m) + 1) + size_t(j);
        if (score > m_score[cell]) {
            m_score[cell] = score;
            m_step[cell] = step;
        }
    }

    // Position units of speech per character of text, over the recording.
    void measureRate()
    {
        std::int64_t speech = 0;
        for (const HeardSegment &s : m_segments)
            speech += s.span.length();
        qsizetype chars = 0;
        for (qsizetype c : m_chars)
            chars += c;
        m_rate = chars > 0 ? double(speech) / double(chars) : 0.0;
        m_first = m_segments.empty() ? 0 : m_segments.front().span.start;
        m_last = m_segments.empty() ? 0 : m_segments.back().span.end;
        m_window = std::max(kMinWindowUnits, std::int64_t(kWindowShare * double(m_last - m_first)));
        m_before.assign(m_chars.size() + 1, 0);
        for (size_t i = 0; i < m_chars.size(); ++i)
            m_before[i + 1] = m_before[i] + m_chars[i];
    }

    Span expected(int i) const
    {
        const TextSentence &s = m_sentences[size_t(i)];
        if (s.hintStart) {
            const std::int64_t end = s.hintEnd.value_or(*s.hintStart);
            return {*s.hintStart - kHintWindowUnits, end + kHintWindowUnits};
        }
        const double span = double(m_last - m_first);
        const double total = double(std::max<qsizetype>(1, m_before.back()));
        const auto at = [&](size_t k) { return m_first + std::int64_t(span * double(m_before[k]) / total); };
        return {at(size_t(i)) - m_window, at(size_t(i) + 1) + m_window};
    }

    bool inWindow(int i, int j, int k) const
    {
        const Span window = expected(i);
        return m_segments[size_t(j)].span.start <= window.end && m_segments[size_t(j + k - 1)].span.end >= window.start;
    }

    double similarityOf(int i, int j, int k) const
    {
        QStringList heard;
        for (int s = j; s < j + k; ++s)
            heard << m_segments[size_t(s)].words;
        return wordSimilarity(m_words[size_t(i)], heard);
    }

    double durationRatio(int i, int j, int k) const
    {
        const double expectedUnits = m_rate * double(m_chars[size_t(i)]);
        const double actual = double(m_segments[size_t(j + k - 1)].span.end - m_segments[size_t(j)].span.start);
        return expectedUnits > 0 ? actual / expectedUnits : 1.0;
    }

    double durationPenalty(int i, int j, int k) const
    {
        const double off = std::abs(std::log(std::max(1e-3, durationRatio(i, j, k))));
        return 0.1 * std::max(0.0, off - std::log(1.5));
    }

    std::vector<Placed> traceBack() const
    {
        std::vector<Placed> placed;
        int i = n;
        int j = m;
        const size_t width = size_t(m) + 1;
        while (i > 0 || j > 0) {
            const Step step = m_step[size_t(i) * width + size_t(j)];
            Placed p;
            if (step.kind == Step::Match) {
                --i;
                j -= step.segments;
                p.item = itemOf(i);
                p.speech = {m_segments[size_t(j)].span.start, m_segments[size_t(j + step.segments - 1)].span.end};
                p.matchFactor = std::clamp((step.similarity - 0.3) / 0.4, 0.05, 1.0);
                if (step.similarity < kWeakMatch)
                    p.item.flag = ItemFlag::WeakMatch;
                startAtFirstWord(p, i, j, step.segments);
            } else if (step.kind == Step::SkipSentence) {
                --i;
                p.item = itemOf(i);
                p.item.flag = ItemFlag::SentenceNotFound;
            } else {
                --j;
                // Neighbouring segments no sentence took make one stretch.
                if (!placed.empty() && placed.back().item.sentence < 0 && placed.back().speech.start >= 0) {
                    placed.back().speech.start = m_segments[size_t(j)].span.start;
                    continue;
                }
                p.item.flag = ItemFlag::AudioLeftOver;
                p.speech = m_segments[size_t(j)].span;
                p.matchFactor = 0.5;
            }
            placed.push_back(p);
        }
        std::reverse(placed.begin(), placed.end());
        flagDurations(placed);
        // Sentences after the last one heard: the text goes on past the audio.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            if (it->item.sentence >= 0 && it->speech.start >= 0)
                break;
            if (it->item.flag == ItemFlag::SentenceNotFound)
                it->item.flag = ItemFlag::TextLeftOver;
        }
        return placed;
    }

    // Sound well before the sentence's first word is not the sentence's:
    // its speech starts at that word, and the boundary wants a glance.
    void startAtFirstWord(Placed &p, int i, int j, int segments) const
    {
        const std::int64_t onset = firstWordOf(m_words[size_t(i)], j, segments);
        if (onset - p.speech.start > kSoundBeforeSpeechUnits && onset < p.speech.end) {
            p.speech.start = onset;
            p.soundBefore = true;
            flagOnce(p.item, ItemFlag::SoundBeforeSpeech);
            p.matchFactor *= 0.5;
        }
    }

    // Where the first of the text's words heard in segments j.. begins, or
    // -1. The recogniser hears a few of the text's words in music too, so the
    // words are matched from the sentence's end, each as late as it can be,
    // and a match followed by no word at all for a second of unbroken sound
    // is taken for one heard in the sound before the sentence.
    std::int64_t firstWordOf(const QStringList &text, int j, int segments) const
    {
        struct Word {
            const QString *word;
            std::int64_t start;
            int segment;
        };
        std::vector<Word> heard;
        for (int s = j; s < j + segments; ++s) {
            const HeardSegment &segment = m_segments[size_t(s)];
            if (segment.wordStarts.size() != size_t(segment.words.size()))
                return -1;
            for (size_t w = 0; w < segment.wordStarts.size(); ++w)
                heard.push_back({&segment.words.at(qsizetype(w)), segment.wordStarts[w], s});
        }
        const size_t n = size_t(text.size());
        const size_t m = heard.size();
        // Longest common subsequence of the text's first i words and the
        // first h heard.
        std::vector<int> common((n + 1) * (m + 1), 0);
        const auto at = [&](size_t a, size_t h) -> int & { return common[a * (m + 1) + h]; };
        for (size_t a = 1; a <= n; ++a)
            for (size_t h = 1; h <= m; ++h)
                at(a, h) = text.at(qsizetype(a - 1)) == *heard[h - 1].word ? at(a - 1, h - 1) + 1
                                                                           : std::max(at(a - 1, h), at(a, h - 1));
        std::vector<size_t> matched; // heard positions, from the last
        for (size_t a = n, h = m; a > 0 && h > 0;) {
            if (text.at(qsizetype(a - 1)) == *heard[h - 1].word) {
                matched.push_back(h - 1);
                --a;
                --h;
            } else if (at(a, h - 1) >= at(a - 1, h)) {
                --h;
            } else {
                --a;
            }
        }
        if (matched.empty())
            return -1;
        std::reverse(matched.begin(), matched.end());
        size_t first = 0;
        while (first + 1 < matched.size()) {
            const size_t h = matched[first];
            if (heard[h + 1].segment != heard[h].segment || heard[h + 1].start - heard[h].start <= kWordGapUnits)
                break;
            ++first;
        }
        // The words heard just before it, unbroken, are the sentence's too
        // (its first words misheard).
        size_t h = matched[first];
        while (h > 0 && heard[h - 1].segment == heard[h].segment
               && heard[h].start - heard[h - 1].start <= kWordGapUnits)
            --h;
        return heard[h].start;
    }

    // Against the pace of the sentences found (their median units per
    // character), so one sentence far off its share cannot make the others
    // look off too.
    void flagDurations(std::vector<Placed> &placed) const
    {
        std::vector<double> paces;
        for (const Placed &p : placed)
            if (p.item.sentence >= 0 && p.speech.start >= 0)
                paces.push_back(double(p.speech.length()) / double(m_chars[size_t(p.item.sentence)]));
        if (paces.empty())
            return;
        std::nth_element(paces.begin(), paces.begin() + std::ptrdiff_t(paces.size() / 2), paces.end());
        const double pace = paces[paces.size() / 2];
        for (Placed &p : placed) {
            if (p.item.sentence < 0 || p.speech.start < 0)
                continue;
            const double ratio = double(p.speech.length()) / (pace * double(m_chars[size_t(p.item.sentence)]));
            if (ratio > kDurationFactor || ratio < 1.0 / kDurationFactor) {
                flagOnce(p.item, ItemFlag::DurationOutOfLine);
                p.matchFactor *= 0.5;
            }
        }
    }

    ImportItem itemOf(int i) const
    {
        ImportItem item;
        item.sentence = i;
        item.english = m_sentences[size_t(i)].english;
        item.chinese = m_sentences[size_t(i)].chinese;
        return item;
    }

    const std::vector<TextSentence> &m_sentences;
    const std::vector<HeardSegment> &m_segments;
    const int n;
    const int m;
    std::vector<QStringList> m_words;
    std::vector<qsizetype> m_chars;
    std::vector<qsizetype> m_before;
    double m_rate = 0.0;
    std::int64_t m_first = 0;
    std::int64_t m_last = 0;
    std::int64_t m_window = 0;
    std::vector<float> m_score;
    std::vector<Step> m_step;
};

} // namespace

ImportItems alignSentences(const std::vector<TextSentence> &sentences, const std::vector<HeardSegment> &segments,
                           const PauseDetector &pauses)
{
    return placeBoundaries(Aligner(sentences, segments).align(), pauses);
}

ImportItems sentencesFromPauses(const PauseDetector &pauses)
{
    std::vector<Placed> placed;
    for (const Span &span : pauses.speech(kSentencePauseUnits)) {
        Placed p;
        p.item.sentence = int(placed.size());
        p.speech = span;
        placed.push_back(p);
    }
    return placeBoundaries(std::move(placed), pauses);
}

} // namespace orvalen::import
