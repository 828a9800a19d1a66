// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "festivalvoice.h"

#include "courseaudio.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace orvalen::course {

namespace {

// The voice's own pace, slowed like the flite voice (the engine's speed rate:
// below 1 is slower), so the two voices keep one tempo for learners.
constexpr const char *kSpeedRate = "0.91";

// Festival needs time per sentence and a second to start; a run that takes
// longer than this is stuck.
int timeoutMs(qsizetype sentences)
{
    return int(60000 + 5000 * sentences);
}

} // namespace

FestivalVoice::FestivalVoice() = default;
FestivalVoice::~FestivalVoice() = default;

QByteArray FestivalVoice::schemeString(const QString &text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Line breaks and other controls would only confuse the reader.
        out += (static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
    }
    out += '"';
    return out;
}

bool FestivalVoice::prepare(const QStringList &texts, QString *error)
{
    if (!m_dir.isValid()) {
        *error = QStringLiteral("cannot create a temporary folder for Festival: %1").arg(m_dir.errorString());
        return false;
    }
    const QString festival = QStandardPaths::findExecutable(QStringLiteral("festival"));
    if (festival.isEmpty()) {
        *error = QStringLiteral("the program festival was not found: install the Debian packages festival and "
                                "festvox-us-slt-hts, or choose a voice of flite's with --voice (rms, slt, ...)");
        return false;
    }
    QByteArray script = "(voice_cmu_us_slt_arctic_hts)\n"
                        "(set! hts_engine_params (append hts_engine_params (list '(\"-r\" "
                        + QByteArray(kSpeedRate) + "))))\n";
    QHash<QString, QString> planned;
    for (const QString &text : texts) {
        if (m_files.contains(text) || planned.contains(text))
            continue;
        const QString file = m_dir.filePath(QStringLiteral("%1.wav").arg(m_next++));
        planned.insert(text, file);
        script += "(utt.save.wave (utt.synth (Utterance Text " + schemeString(text) + ")) " + schemeString(file)
                  + " 'riff)\n";
    }
    if (planned.isEmpty())
        return true;
    const QString scriptPath = m_dir.filePath(QStringLiteral("speak-%1.scm").arg(m_next));
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::WriteOnly) || scriptFile.write(script) != script.size()) {
        *error = QStringLiteral("cannot write %1: %2").arg(scriptPath, scriptFile.errorString());
        return false;
    }
    scriptFile.close();

    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(festival, {QStringLiteral("-b"), scriptPath});
    const bool finished = run.waitForFinished(timeoutMs(planned.size()));
    const QString output = QString::fromLocal8Bit(run.readAll()).trimmed();
    if (!finished) {
        run.kill();
        run.waitForFinished();
    }
    // Festival reports a missing voice on its output and still exits 0, so
    // every file is looked for.
    for (auto it = planned.cbegin(); it != planned.cend(); ++it)
        if (!QFileInfo(it.value()).isFile()) {
            if (output.contains(QLatin1String("unbound variable"))
                && output.contains(QLatin1String("voice_cmu_us_slt_arctic_hts"))) {
                *error =
                    QStringLiteral("Festival has no voice cmu_us_slt_arctic_hts: install the Debian package "
                                   "festvox-us-slt-hts, or choose a voice of flite's with --voice (rms, slt, ...)");
                return false;
            }
            *error = QStringLiteral("Festival did not speak \"%1\"%2%3")
                         .arg(it.key(), output.isEmpty() ? QString() : QStringLiteral(": "), output.left(300));
            return false;
        }
    m_files.insert(planned);
    return true;
}

std::vector<float> FestivalVoice::speak(const QString &text, QString *error)
{
    if (!m_files.contains(text) && !prepare({text}, error))
        return {};
    std::vector<float> samples;
    if (!readRecording(m_files.value(text), &samples, error))
        return {};
    return samples;
}

} // namespace orvalen::course
