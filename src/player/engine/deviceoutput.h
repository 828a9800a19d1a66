// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/audiooutput.h"

#include <QAudioDevice>
#include <QPointer>
#include <QThread>

#include <memory>

class QAudioSink;
class QIODevice;

namespace orvalen {

class SinkCalls;

// The sound device, through QAudioSink in push mode. Frames heard come from
// the sink's processed time, which the backend reports net of its output
// latency; they never run ahead of the frames written.
//
// The sink is made, fed, asked and destroyed on a thread of the output's own
// (QAudioSink is not to be used from two threads): every method hands its
// work to that thread and waits for it, from whichever thread the player
// calls. A QAudioSink runs the event loop when it is destroyed, so the sink
// is kept from run to run and only replaced (later, from that thread's event
// loop) when the format or the default device changes.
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
    QString errorString() const override;

private:
    // Runs `work` on the sink's thread and returns its result.
    template<typename Work>
    auto onSinkThread(Work work) const;
    bool startHere(const PcmFormat &format);
    void stopHere();
    void dropSink();

    std::unique_ptr<QThread> m_thread;
    SinkCalls *m_context = nullptr; // lives on m_thread; the sink's calls are queued to it
    // Touched on m_thread only.

    QPointer<QAudioSink> m_sink;
    QAudioDevice m_device;
    PcmFormat m_format;
    QIODevice *m_io = nullptr; // owned by the sink, valid until its stop()
    std::int64_t m_written = 0;
    QString m_error;
};

} // namespace orvalen
