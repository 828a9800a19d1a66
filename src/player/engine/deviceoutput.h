// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"

#include <QAudioDevice>
#include <QPointer>

class QAudioSink;
class QIODevice;

namespace orvalen {

// The sound device, through QAudioSink in push mode. Frames heard come from
// the sink's processed time, which the backend reports net of its output
// latency; they never run ahead of the frames written.
//
// A QAudioSink runs the event loop when it is destroyed, so the sink is kept
// from run to run and only replaced (later, from the event loop) when the
// format or the default device changes.
class DeviceOutput final : public AudioOutput {
public:
    DeviceOutput();
    ~DeviceOutput() override;

    // True when the machine lists a sound output.
    static bool isAvailable();

    bool start(const PcmFormat &format) override;
    void stop() override;
    std::int64_t framesFree() const override;
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override;
    std::int64_t framesHeard() const override;
    bool isPaced() const override { return true; }
    bool hasFailed() const override;
    QString errorString() const override { return m_error; }

private:
    void dropSink();

    QPointer<QAudioSink> m_sink;
    QAudioDevice m_device;
    PcmFormat m_format;
    QIODevice *m_io = nullptr; // owned by the sink, valid until its stop()
    std::int64_t m_written = 0;
    QString m_error;
};

} // namespace orvalen
