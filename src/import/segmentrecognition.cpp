// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "segmentrecognition.h"

#include "analysisaudio.h"
#include "speechrecognizer.h"
#include "textlanguagemodel.h"

#include <QFile>
#include <QTemporaryDir>

#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace orvalen::import {

namespace {

// Heard with a little of the pause around it, so the recogniser hears the
// first and last words' edges.
constexpr std::int64_t kContextUnits = 10;

} // namespace

RecognitionResult recognizeSegments(const std::vector<float> &samples, const std::vector<Span> &spans,
                                    const std::vector<QStringList> &sentences, const std::atomic<bool> &cancel,
                                    const std::function<void(double)> &progress)
{
    RecognitionResult result;
    result.segments.resize(spans.size());
    for (size_t k = 0; k < spans.size(); ++k)
        result.segments[k].span = spans[k];
    if (spans.empty())
        return result;
    QTemporaryDir folder;
    const QString modelPath = folder.filePath(QStringLiteral("text.arpa"));
    QFile model(modelPath);
    if (!folder.isValid() || !model.open(QIODevice::WriteOnly) || model.write(textLanguageModel(sentences)) < 0
        || !model.flush()) {
        result.error = QStringLiteral("cannot write the text's language model: %1").arg(model.errorString());
        return result;
    }
    model.close();
    // Only the text's words: the recogniser enters each word of its
    // dictionary into a table sized by the model's words.
    QString dictionaryPath;
    QFile full(SpeechRecognizer::fullDictionary());
    if (full.open(QIODevice::ReadOnly)) {
        const QByteArray words = textDictionary(sentences, full.readAll());
        QFile dictionary(folder.filePath(QStringLiteral("text.dict")));
        if (!words.isEmpty() && dictionary.open(QIODevice::WriteOnly) && dictionary.write(words) == words.size()
            && dictionary.flush())
            dictionaryPath = dictionary.fileName();
    }

    const int threads = std::clamp(QThread::idealThreadCount(), 1, 4);
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    QMutex errorLock;
    const std::int64_t total = std::int64_t(samples.size());
    auto work = [&] {
        SpeechRecognizer recognizer(modelPath, {}, dictionaryPath);
        if (!recognizer.isOk()) {
            const QMutexLocker lock(&errorLock);
            result.error = recognizer.error();
            return;
        }
        // Segments are handed out one by one, so both threads stay busy to
        // the end whatever their lengths.
        for (size_t k = next++; k < spans.size() && !cancel.load(std::memory_order_relaxed); k = next++) {
            const std::int64_t from = std::max<std::int64_t>(0, (spans[k].start - kContextUnits) * kSamplesPerUnit);
            const std::int64_t to = std::min(total, (spans[k].end + kContextUnits) * kSamplesPerUnit);
            std::vector<HeardWord> words = recognizer.recognize(samples.data() + from, size_t(to - from));
            for (const HeardWord &w : words) {
                result.segments[k].words << w.word;
                result.segments[k].wordStarts.push_back(from / kSamplesPerUnit + w.start);
            }
            ++done;
        }
    };
    // A pool of its own: the import already holds a thread of the global one.
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (int t = 0; t < threads; ++t)
        pool.start(work);
    while (!pool.waitForDone(100))
        if (progress)
            progress(double(done.load()) / double(spans.size()));
    result.cancelled = cancel.load();
    if (progress && !result.cancelled)
        progress(1.0);
    return result;
}

} // namespace orvalen::import
