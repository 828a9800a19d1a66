/*
 * Wraps a PocketSphinx decoder. The constructor checks that the three model files exist, builds a
 * configuration from them and starts the decoder, recording a message in the private state on any
 * failure. recognize() turns float samples into 16-bit PCM, decodes them as one utterance and
 * returns the hypothesis with variant markers stripped. isOk() reports whether the decoder
 * started, and the destructor frees it only then.
 */
#include "recognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <pocketsphinx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvalen::course {

struct Recognizer::Private {
    ps_decoder_t *decoder = nullptr;
    QString error;
};

Recognizer::Recognizer(const QString &modelDir)
    : d(std::make_unique<Private>())
{
    const QDir dir(modelDir);
    const QByteArray hmm = QFile::encodeName(dir.filePath(QStringLiteral("en-us/en-us")));
    const QByteArray lm = QFile::encodeName(dir.filePath(QStringLiteral("en-us/en-us.lm.bin")));
    const QByteArray dict = QFile::encodeName(dir.filePath(QStringLiteral("en-us/cmudict-en-us.dict")));
    // Each path is checked before PocketSphinx sees it, so a missing file gets a message naming it
    // rather than a general start failure.
    for (const QByteArray &path : {hmm, lm, dict})
        if (!QFileInfo::exists(QFile::decodeName(path))) {
            d->error = QStringLiteral("speech recognition model missing: %1").arg(QFile::decodeName(path));
            return;
        }
    // The decoder's log goes nowhere: the report is what the learner's
    // author reads.
    cmd_ln_t *config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(),
                                   "-dict", dict.constData(), "-samprate", "16000", "-logfn", "/dev/null",
                                   nullptr);
    if (!config) {
        d->error = QStringLiteral("cannot configure the speech recognizer");
        return;
    }
    d->decoder = ps_init(config);
    cmd_ln_free_r(config);
    if (!d->decoder)
        d->error = QStringLiteral("cannot start the speech recognizer with the models in %1").arg(modelDir);
}

Recognizer::~Recognizer()
{
    if (d->decoder)
        ps_free(d->decoder);
}

bool Recognizer::isOk() const
{
    return d->decoder != nullptr;
}

QString Recognizer::error() const
{
    return d->error;
}

QString Recognizer::recognize(const std::vector<float> &samples)
{
    // With no decoder or no samples the result is empty, the same as hearing nothing.
    if (!d->decoder || samples.empty())
        return {};
    std::vector<int16> pcm(samples.size());
    std::transform(samples.begin(), samples.end(), pcm.begin(), [](float s) {
        // Clamping first keeps out-of-range samples from overflowing int16: 1.2 becomes 32767, and
        // -0.5 becomes -16384 because lround rounds -16383.5 away from zero.
        return int16(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    });
    if (ps_start_utt(d->decoder) < 0)
        return {};
    // The whole buffer goes in at once, with the last argument marking it as a complete utterance.
    ps_process_raw(d->decoder, pcm.data(), pcm.size(), FALSE, TRUE);
    ps_end_utt(d->decoder);
    int32 score = 0;
    const char *hyp = ps_get_hyp(d->decoder, &score);
    QString text = hyp ? QString::fromUtf8(hyp) : QString();
    // Alternative pronunciations come back as "word(2)".
    static const QRegularExpression variant(QStringLiteral("\\(\\d+\\)"));
    // For example, "read(2) it" becomes "read it", and simplified() then collapses any doubled
    // spaces.
    text.remove(variant);
    return text.simplified();
}

} // namespace orvalen::course
