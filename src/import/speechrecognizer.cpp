// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "speechrecognizer.h"

#include "app/optionallibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>

namespace orvalen::import {

namespace {

// The recogniser's log is one file for the whole process: naming it per
// decoder ("-logfn") closes and reopens it under decoders running on other
// threads, which corrupted the heap when the import heard two stretches at
// once. It is silenced once, before the first decoder; decoders are made and
// freed one at a time.
std::mutex &decoderLifeMutex()
{
    static std::mutex mutex;
    static std::once_flag silenced;
    std::call_once(silenced, [] { err_set_logfp(nullptr); });
    return mutex;
}

} // namespace

struct SpeechRecognizer::Private {
    ps_decoder_t *decoder = nullptr;
    QString error;
};

namespace {

// The decoder's configuration as a list of name-value pairs: the library's
// call that takes them as a variable list of arguments cannot be forwarded
// to a library opened on first use.
cmd_ln_t *configure(const QByteArray &hmm, const QByteArray &lm, const QByteArray &dict)
{
    QByteArray pairs[] = {"-hmm", hmm, "-lm", lm, "-dict", dict, "-samprate", "16000"};
    char *argv[std::size(pairs)];
    for (std::size_t i = 0; i < std::size(pairs); ++i)
        argv[i] = pairs[i].data(); // the values are copied into the configuration
    return cmd_ln_parse_r(nullptr, ps_args(), int32(std::size(pairs)), argv, TRUE);
}

} // namespace

QString SpeechRecognizer::fullDictionary(const QString &modelDir)
{
    const QDir dir(modelDir.isEmpty() ? QStringLiteral(ORVALEN_SPHINX_MODEL_DIR) : modelDir);
    return dir.filePath(QStringLiteral("en-us/cmudict-en-us.dict"));
}

SpeechRecognizer::SpeechRecognizer(const QString &languageModel, const QString &modelDir, const QString &dictionary)
    : d(std::make_unique<Private>())
{
    const QDir dir(modelDir.isEmpty() ? QStringLiteral(ORVALEN_SPHINX_MODEL_DIR) : modelDir);
    const QByteArray hmm = QFile::encodeName(dir.filePath(QStringLiteral("en-us/en-us")));
    const QByteArray lm =
        QFile::encodeName(languageModel.isEmpty() ? dir.filePath(QStringLiteral("en-us/en-us.lm.bin")) : languageModel);
    const QByteArray dict = QFile::encodeName(dictionary.isEmpty() ? fullDictionary(modelDir) : dictionary);
    for (const QByteArray &path : {hmm, lm, dict})
        if (!QFileInfo::exists(QFile::decodeName(path))) {
            d->error = QStringLiteral("speech recognition model missing: %1 (install pocketsphinx-en-us)")
                           .arg(QFile::decodeName(path));
            return;
        }
    if (const QString missing = missingLibrary(OptionalLibrary::SpeechRecognition); !missing.isEmpty()) {
        d->error = QStringLiteral("speech recognition library missing: %1").arg(missing);
        return;
    }
    const std::lock_guard lock(decoderLifeMutex());
    cmd_ln_t *config = configure(hmm, lm, dict);
    if (!config) {
        d->error = QStringLiteral("cannot configure the speech recognizer");
        return;
    }
    d->decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!d->decoder)
        d->error = QStringLiteral("cannot start the speech recognizer with the models in %1").arg(dir.path());
}

SpeechRecognizer::~SpeechRecognizer()
{
    if (d->decoder) {
        const std::lock_guard lock(decoderLifeMutex());
        ps_free(d->decoder);
    }
}

bool SpeechRecognizer::isOk() const
{
    return d->decoder != nullptr;
}

QString SpeechRecognizer::error() const
{
    return d->error;
}

std::vector<HeardWord> SpeechRecognizer::recognize(const float *samples, std::size_t count)
{
    std::vector<HeardWord> words;
    if (!d->decoder || count == 0)
        return words;
    std::vector<int16> pcm(count);
    std::transform(samples, samples + count, pcm.begin(),
                   [](float s) { return int16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)); });
    if (ps_start_utt(d->decoder) < 0)
        return words;
    ps_process_raw(d->decoder, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(d->decoder);
    for (ps_seg_t *seg = ps_seg_iter(d->decoder); seg; seg = ps_seg_next(seg)) {
        QString word = QString::fromUtf8(ps_seg_word(seg));
        if (word.startsWith(u'<') || word.startsWith(u'[') || word.isEmpty())
            continue; // <s>, </s>, <sil>, [NOISE]
        // Alternative pronunciations come back as "word(2)".
        const qsizetype paren = word.indexOf(u'(');
        if (paren > 0)
            word.truncate(paren);
        int startFrame = 0;
        int endFrame = 0;
        ps_seg_frames(seg, &startFrame, &endFrame);
        // Frames are 10 ms, the position unit.
        words.push_back({word, startFrame, endFrame + 1});
    }
    return words;
}

QString SpeechRecognizer::recognizeText(const float *samples, std::size_t count)
{
    QStringList words;
    for (const HeardWord &w : recognize(samples, count))
        words << w.word;
    return words.join(u' ');
}

} // namespace orvalen::import
