// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

namespace orvalen {

class PulseConnection;

// A source of sound the server lists: a microphone, a line input, or the
// monitor of an output.
struct SoundSource {
    QString name;        // the server's name for it, what a take records from
    QString description; // what the learner reads
    friend bool operator==(const SoundSource &, const SoundSource &) = default;
};

// The server's sources and its default one, as the server says now.
struct SoundSources {
    bool answered = false; // false: no server answered
    QList<SoundSource> sources;
    QString defaultName;
};

// Asks the sound server. It waits for the answer: call it on a worker.
SoundSources listSoundSources();

// Tells when the server's sources or its default source change (a device
// plugged in, the default chosen in the desktop's sound settings).
class SoundSourceWatcher : public QObject {
    Q_OBJECT
public:
    explicit SoundSourceWatcher(QObject *parent = nullptr);
    ~SoundSourceWatcher() override;
    // False when no server answers; then nothing is told.
    bool start();

Q_SIGNALS:
    void changed();

private:
    std::unique_ptr<PulseConnection> m_connection;
};

} // namespace orvalen

Q_DECLARE_METATYPE(orvalen::SoundSources)
