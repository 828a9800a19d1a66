#include "importjob.h"

#include "analysisaudio.h"
#include "importtext.h"
#include "pausedetector.h"
#include "segmentrecognition.h"
#include "sentencealigner.h"
#include "textencoding.h"
#include "textwords.h"

#include <QFile>

#include <algorithm>
#include <cmath>

namespace orvalen::import {

namespace {

// The stages' shares of the progress bar (decoding, then recognition).
constexpr int kDecodeShare = 15;

bool readText(const QString &path, ParsedText *parsed, ImportOutcome *outcome)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        outcome->error = QStringLiteral("%1: cannot read the text: %2").arg(path, file.errorString());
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
    if (!parsed->ok()) {
        outcome->error = parsed->error;
        return false;
    }
    return true;
}

} // namespace

ImportOutcome runImport(const ImportRequest &request, const std::atomic<bool> &cancel, const ImportProgress &progress)
{
    ImportOutcome outcome;
    const auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    ParsedText text;
    if (!request.textPath.isEmpty() && !readText(request.textPath, &text, &outcome))
        return outcome;

    AnalysisAudio audio = decodeForAnalysis(request.audioPath, cancel,
                                            [&](double done) { report(int(done * kDecodeShare)); });
    outcome.audioUnits = audio.units;
    if (audio.cancelled || !audio.error.isEmpty()) {
        outcome.cancelled = audio.cancelled;
        outcome.error = audio.error;
        return outcome;
    }
    outcome.peaks.assign(audio.samples.size() / kSamplesPerUnit + 1, 0.0f);
    for (size_t i = 0; i < audio.samples.size(); ++i)
        outcome.peaks[i / kSamplesPerUnit] = std::max(outcome.peaks[i / kSamplesPerUnit], std::abs(audio.samples[i]));
    const PauseDetector pauses(audio.samples);
    const std::vector<Span> spans = pauses.speech(kSentencePauseUnits);
    if (spans.empty()) {
        outcome.error = QStringLiteral("%1: no speech found in the audio").arg(request.audioPath);
        return outcome;
    }
    if (request.textPath.isEmpty()) {
        outcome.items = sentencesFromPauses(pauses);
        report(100);
        return outcome;
    }
    std::vector<QStringList> words;
    for (const TextSentence &sentence : text.sentences)
        words.push_back(wordsOf(sentence.english));
    RecognitionResult heard = recognizeSegments(audio.samples, spans, words, cancel, [&](double done) {
        report(kDecodeShare + int(done * (99 - kDecodeShare)));
    });
    if (heard.cancelled || !heard.error.isEmpty()) {
        outcome.cancelled = heard.cancelled;
        outcome.error = heard.error;
        return outcome;
    }
    outcome.items = alignSentences(text.sentences, heard.segments, pauses);
    report(100);
    return outcome;
}

} // namespace orvalen::import
