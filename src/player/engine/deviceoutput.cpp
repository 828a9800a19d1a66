// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/deviceoutput.h"

#include "player/engine/enginelog.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace orvalen {

namespace {
// Enough to ride out a busy event loop, short enough that a pause or a seek
// throws little away.
constexpr int kBufferMs = 200;
} // namespace

// Runs a call on its own thread and waits for it. The call and its answer are
// handed over under a mutex of the standard library rather than through a
// blocking queued call, whose semaphore and lambda live inside Qt: Qt is not
// built with the thread sanitizer, so every argument and result then looked
// like a race. Only the wake-up goes through Qt's event queue, and it carries
// nothing.
class SinkCalls final : public QObject {
    Q_OBJECT
public:
    void run(const std::function<void()> &work)
    {
        const std::lock_guard oneCaller(m_callers);
        std::unique_lock lock(m_mutex);
        m_work = &work;
        m_done = false;
        QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
        m_finished.wait(lock, [this] { return m_done; });
    }

    Q_INVOKABLE void runPending()
    {
        const std::lock_guard lock(m_mutex);
        if (m_work)
            (*m_work)();
        m_work = nullptr;
        m_done = true;
        m_finished.notify_all();
    }

private:
    std::mutex m_callers; // one call at a time, whichever thread makes it
    std::mutex m_mutex;   // guards the three below
    std::condition_variable m_finished;
    const std::function<void()> *m_work = nullptr;
    bool m_done = false;
};

template<typename Work>
auto DeviceOutput::onSinkThread(Work work) const
{
    decltype(work()) result{};
    m_context->run([&] { result = work(); });
    return result;
}

DeviceOutput::DeviceOutput() : m_thread(std::make_unique<QThread>()), m_context(new SinkCalls)
{
    m_thread->setObjectName(QStringLiteral("sound sink"));
    m_context->moveToThread(m_thread.get());
    m_thread->start();
}

DeviceOutput::~DeviceOutput()
{
    onSinkThread([this] {
        stopHere();
        delete m_sink.data();
        return true;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_context; // its thread has ended
}

bool DeviceOutput::isAvailable()
{
    return !QMediaDevices::defaultAudioOutput().isNull();
}

void DeviceOutput::dropSink()
{
    if (m_sink) {
        m_sink->stop();
        m_sink->deleteLater();
    }
    m_sink.clear();
    m_io = nullptr;
}

bool DeviceOutput::start(const PcmFormat &format)
{
    return onSinkThread([&] { return startHere(format); });
}

bool DeviceOutput::startHere(const PcmFormat &format)
{
    stopHere();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        m_error = QStringLiteral("The machine has no sound output");
        return false;
    }
    if (!m_sink || !(format == m_format) || device != m_device) {
        dropSink();
        QAudioFormat qformat;
        qformat.setSampleRate(format.sampleRate);
        qformat.setChannelCount(format.channels);
        qformat.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(device, qformat);
        m_sink->setBufferSize(qsizetype(format.sampleRate) * format.bytesPerFrame() * kBufferMs / 1000);
        m_device = device;
        m_format = format;
    }
    m_written = 0;
    m_io = m_sink->start();
    if (!m_io || m_sink->error() != QAudio::NoError) {
        m_error = QStringLiteral("The sound output did not start (error %1)").arg(int(m_sink->error()));
        dropSink();
        return false;
    }
    qCDebug(lcEngine) << "device output started" << format.sampleRate << format.channels << "buffer"
                      << m_sink->bufferSize();
    return true;
}

void DeviceOutput::stop()
{
    onSinkThread([this] {
        stopHere();
        return true;
    });
}

void DeviceOutput::stopHere()
{
    if (m_sink && m_io)
        m_sink->stop();
    m_io = nullptr;
}

std::int64_t DeviceOutput::framesFree() const
{
    return onSinkThread([this]() -> std::int64_t {
        if (!m_io)
            return 0;
        return m_sink->bytesFree() / m_format.bytesPerFrame();
    });
}

std::int64_t DeviceOutput::write(const std::int16_t *frames, std::int64_t count)
{
    return onSinkThread([&]() -> std::int64_t {
        if (!m_io)
            return 0;
        const qint64 bytes = m_io->write(reinterpret_cast<const char *>(frames), count * m_format.bytesPerFrame());
        const std::int64_t taken = std::max<qint64>(0, bytes) / m_format.bytesPerFrame();
        m_written += taken;
        return taken;
    });
}

std::int64_t DeviceOutput::framesHeard() const
{
    return onSinkThread([this]() -> std::int64_t {
        if (!m_io)
            return 0;
        const std::int64_t heard = (m_sink->processedUSecs() * m_format.sampleRate + 500'000) / 1'000'000;
        return std::clamp<std::int64_t>(heard, 0, m_written);
    });
}

bool DeviceOutput::hasFailed() const
{
    return onSinkThread([this] {
        if (!m_io)
            return false;
        const QAudio::Error error = m_sink->error();
        return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
    });
}

QString DeviceOutput::errorString() const
{
    return onSinkThread([this] { return m_error; });
}

} // namespace orvalen

#include "deviceoutput.moc"
