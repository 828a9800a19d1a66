// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace orvalen::course {

// Festival's HTS voice of a female American speaker (cmu_us_slt_arctic_hts),
// run as the program "festival". Starting Festival costs more than a
// sentence, so prepare() speaks many sentences in one run into WAV files;
// speak() reads them and starts Festival only for a text not prepared.
class FestivalVoice {
public:
    FestivalVoice();
    ~FestivalVoice();
    FestivalVoice(const FestivalVoice &) = delete;
    FestivalVoice &operator=(const FestivalVoice &) = delete;

    // False with `error` set when Festival or the voice cannot be run.
    bool prepare(const QStringList &texts, QString *error);

    // Mono samples at the course rate; empty with `error` set on failure.
    std::vector<float> speak(const QString &text, QString *error);

    // The text as a Scheme string literal, quotes and backslashes escaped, so
    // a sentence can never end the string and become Festival code.
    static QByteArray schemeString(const QString &text);

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files; // text -> WAV file
    int m_next = 0;
};

} // namespace orvalen::course
