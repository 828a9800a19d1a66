// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importjob.h"

#include "analysisaudio.h"
#include "importtext.h"
#include "librarystore.h"
#include "analysis/pausedetector.h"
#include "sentencespeech.h"
#include "segmentrecognition.h"
#include "sentencealigner.h"
#include "textencoding.h"
#include "textwords.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace orvalen::import {

namespace {

// Where each sentence speaks between its boundaries, found as a built
// course's are, so the practice window plays the speech of both alike.
void findSpeechOfItems(ImportItems &items, const std::vector<float> &samples)
{
    // Every item sends a stretch, including those with no audio, so found[k] lines up with
    // items[k]. Only items with audio take the speech that was found, and the others keep both
    // values at 0.
    std::vector<Stretch> stretches;
    for (const ImportItem &item : items)
        stretches.push_back({item.start, item.end});
    const std::vector<SentenceSpeech> found = findSpeechWithin(samples, stretches);
    for (std::size_t k = 0; k < items.size(); ++k)
        if (found[k].found() && items[k].hasAudio()) {
            items[k].speechStart = found[k].onset;
            items[k].speechEnd = found[k].end;
        }
}

// The stages' shares of the progress bar (decoding, then recognition).
constexpr int kDecodeShare = 15;
// A text is read whole: larger than this it is not a recording's text.
constexpr qint64 kMaxTextBytes = 16 * 1024 * 1024;
// No one says more than two sentences a second; the alignment's table
// grows with sentences times stretches of speech, so a text far longer
// than its audio is refused before it is built.
constexpr std::int64_t kUnitsPerSentence = 50;
// The floor of the room check below. Audio shorter than 10000 units (100 s) still allows 200
// sentences.
constexpr std::int64_t kMinSentenceRoom = 200;
// Shorter than this, audio holds no sentence to find.
constexpr std::int64_t kShortestSentenceUnits = 50;

// Fills in the outcome's encoding and format names even when a later step fails, so a refused text
// still reports what it was taken for.
bool readText(const QString &path, ParsedText *parsed, ImportOutcome *outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome->error = QStringLiteral("%1: cannot read the text: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (file.size() > kMaxTextBytes) {
        outcome->error = QStringLiteral("%1: the text is larger than %2 MB, too long for one recording")
                             .arg(path)
                             .arg(kMaxTextBytes / 1024 / 1024);
        return false;
    }
    const DecodedText decoded = decodeText(file.readAll());
    outcome->encoding = encodingName(decoded.encoding);
    if (!decoded.ok) {
        outcome->error = QStringLiteral("%1: the text is neither UTF-8, UTF-16 nor GB18030").arg(path);
        return false;
    }
    *parsed = parseText(decoded.text, path);
    outcome->textFormat = formatName(parsed->format);
    outcome->textFormatForLearner = formatNameForLearner(parsed->format);
    if (!parsed->ok()) {
        outcome->error = parsed->error;
        return false;
    }
    return true;
}

} // namespace

// Both times are shown with clockText, for example "…at 1:33.70 of the 2:10.00 its header gives…".
QString cutOffMessage(const QString &audioPath, const AudioCutOff &cutOff)
{
    return QStringLiteral("%1: the audio ends early, at %2 of the %3 its header gives (the file is cut off: an "
                          "unfinished download or copy?)")
        .arg(audioPath, clockText(cutOff.soundEnds), clockText(cutOff.headerLength));
}

namespace {

// The steps run in order: read the text, decode the audio (progress 0–15), check for a cut-off
// file and for failure, check the sentence count against the length, find pauses, then either
// sentences from pauses or recognition (15–99) and alignment, then report 100. The text is read
// first so that a bad text fails before the slower decode.
ImportOutcome findSentences(const ImportRequest &request, const std::atomic<bool> &cancel,
                            const ImportProgress &progress)
{
    ImportOutcome outcome;
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    ParsedText text;
    // With no text path, text stays empty, so the room check passes and the pause-only branch is
    // taken.
    if (!request.textPath.isEmpty() && !readText(request.textPath, &text, &outcome))
        return outcome;

    const MonoDecode decoded =
        decodeMono(request.audioPath, analysisRequest(cancel, [&](double done) { report(int(done * kDecodeShare)); }));
    outcome.audioUnits = decoded.spanUnits;
    outcome.cutOff = cutOffOf(decoded);
    outcome.cancelled = decoded.failure == MonoDecode::Failure::Cancelled;
    outcome.error = analysisFailure(request.audioPath, decoded);
    // A cancel leaves the error empty and sets cancelled, so the caller can tell it from a
    // failure.
    if (outcome.cancelled || !outcome.error.isEmpty())
        return outcome;
    const std::vector<float> &samples = decoded.signal.samples;
    const std::int64_t units = decoded.spanUnits;
    // One sentence per 50 units. Thirty minutes (180000 units) allows 3600 sentences, and one
    // minute allows the floor of 200.
    const std::int64_t room = std::max(kMinSentenceRoom, units / kUnitsPerSentence);
    if (std::int64_t(text.sentences.size()) > room) {
        outcome.error = QStringLiteral("%1: the text has %2 sentences, more than %3 s of audio can hold (at most %4): "
                                       "is it the text of this recording?")
                            .arg(request.textPath)
                            .arg(text.sentences.size())
                            .arg(units / 100)
                            .arg(room);
        return outcome;
    }
    outcome.peaks = unitPeaks(samples);
    const PauseDetector pauses(samples);
    const std::vector<Span> spans = pauses.speech(kSentencePauseUnits);
    // Among the errors for no speech, a cut-off file comes first, then audio under half a second,
    // then plain silence.
    if (spans.empty()) {
        // What is wrong with the file comes before what is not in it.
        if (outcome.cutOff)
            outcome.error = cutOffMessage(request.audioPath, outcome.cutOff)
                            + QStringLiteral(", and there is no speech before that");
        else if (units < kShortestSentenceUnits)
            outcome.error = QStringLiteral("%1: too short to hold a sentence: the audio lasts %2")
                                .arg(request.audioPath, clockText(units));
        else
            outcome.error = QStringLiteral("%1: no speech found in the audio").arg(request.audioPath);
        return outcome;
    }
    // Without a text, the sentences come from the pauses alone, with no recognition step.
    if (request.textPath.isEmpty()) {
        outcome.items = sentencesFromPauses(pauses);
        findSpeechOfItems(outcome.items, samples);
        report(100);
        return outcome;
    }
    std::vector<QStringList> words;
    for (const TextSentence &sentence : text.sentences)
        words.push_back(wordsOf(sentence.english));
    // Recognition maps its fraction onto 15 + done × 84, so it ends at 99. The 100 is kept for
    // after alignment.
    RecognitionResult heard = recognizeSegments(
        samples, spans, words, cancel, [&](double done) { report(kDecodeShare + int(done * (99 - kDecodeShare))); });
    if (heard.cancelled || !heard.error.isEmpty()) {
        outcome.cancelled = heard.cancelled;
        outcome.error = heard.error;
        return outcome;
    }
    outcome.items = alignSentences(text.sentences, heard.segments, pauses);
    findSpeechOfItems(outcome.items, samples);
    report(100);
    return outcome;
}

} // namespace

// The audio is copied only after a successful import into a non-empty copyInto. If cancel is set
// by the time the copy returns, the staged file is removed and the outcome becomes a plain cancel
// with no error, even if the copy itself had finished.
ImportOutcome runImport(const ImportRequest &request, const std::atomic<bool> &cancel, const ImportProgress &progress)
{
    ImportOutcome outcome = findSentences(request, cancel, progress);
    if (!outcome.ok() || request.copyInto.isEmpty())
        return outcome;
    outcome.stagedCopy = stageAudioCopy(request.audioPath, request.copyInto, &cancel, &outcome.error);
    if (cancel.load()) {
        QFile::remove(outcome.stagedCopy);
        outcome.stagedCopy.clear();
        outcome.error.clear();
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace orvalen::import
