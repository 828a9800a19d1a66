// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

namespace orvalen {

// What the recorder's device needs from a player: one file at a time,
// positions in milliseconds. Play goes on from the held position; pause and
// seek hold it. `finished` comes once when playback reaches the end.
class SoundPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool open(const QString &path) = 0;
    virtual void close() = 0;
    virtual bool play() = 0;
    virtual void pause() = 0;
    virtual bool seek(std::int64_t ms) = 0;

    virtual std::int64_t lengthMs() const = 0;
    virtual std::int64_t positionMs() const = 0;
    virtual QString errorString() const = 0;

Q_SIGNALS:
    void finished();
};

} // namespace orvalen
