/*
 * Plays a sound file through libsndfile and a Qt audio sink, keeping a held position in
 * milliseconds between plays. FramePipe wraps the open SNDFILE as a read-only sequential device
 * that hands the sink whole 16-bit frames and marks its end once a read yields nothing. play seeks
 * the pipe to the held position and starts a sink; when no device or format fits, it keeps time
 * with an elapsed clock and a single-shot timer instead. halt stops the sink, timer and clock and
 * sets the held position, and pause, seek, close and reachEnd all go through it; reachEnd then
 * emits finished. open must succeed before play or seek do anything.
 */
#include "recorder/waveplayback.h"

#include "recorder/sndfileopen.h"

#include <QAudioSink>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>

#include <algorithm>

namespace orvalen {

// The open file as a stream of 16-bit frames, read on demand by the sink.
class FramePipe : public QIODevice {
public:
    FramePipe(SNDFILE *file, const SF_INFO &info) : file_(file), info_(info) {}
    ~FramePipe() override { sf_close(file_); }

    const SF_INFO &info() const { return info_; }
    bool seekFrame(std::int64_t frame) { return sf_seek(file_, frame, SEEK_SET) >= 0; }
    bool atEnd() const override { return ended_; }
    bool isSequential() const override { return true; }
    void rewindEnd() { ended_ = false; }

protected:
    // Hands over whole frames only: with stereo and a 4099-byte buffer, 1024 frames (4096 bytes)
    // are read; a buffer smaller than one frame gives 0 without marking the end.
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 frameBytes = 2 * info_.channels;
        const sf_count_t want = maxSize / frameBytes;
        if (want <= 0)
            return 0;
        const sf_count_t got = sf_readf_short(file_, reinterpret_cast<short *>(data), want);
        // The end mark is what atEnd reports, and the sink's idle state with it set is taken as
        // playback done.
        if (got <= 0) {
            ended_ = true;
            return 0;
        }
        return got * frameBytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    SNDFILE *file_;
    SF_INFO info_;
    bool ended_ = false;
};

WavePlayback::WavePlayback(std::optional<QAudioDevice> output, QObject *parent)
    : SoundPlayback(parent), output_(std::move(output))
{
    endTimer_.setSingleShot(true);
    connect(&endTimer_, &QTimer::timeout, this, &WavePlayback::reachEnd);
}

WavePlayback::~WavePlayback()
{
    close();
}

bool WavePlayback::open(const QString &path)
{
    close();
    SF_INFO info{};
    SNDFILE *f = openSoundFile(path, SFM_READ, &info);
    if (!f) {
        error_ = QStringLiteral("无法播放“%1”（%2）")
                     .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(sf_strerror(nullptr)));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        sf_close(f);
        error_ = QStringLiteral("无法播放“%1”").arg(QDir::toNativeSeparators(path));
        return false;
    }
    pipe_ = std::make_unique<FramePipe>(f, info);
    pipe_->open(QIODevice::ReadOnly);
    sampleRate_ = info.samplerate;
    frames_ = info.frames;
    heldMs_ = 0;
    error_.clear();
    return true;
}

void WavePlayback::close()
{
    halt(0);
    pipe_.reset();
    sampleRate_ = 0;
    frames_ = 0;
}

std::int64_t WavePlayback::lengthMs() const
{
    return sampleRate_ > 0 ? frames_ * 1000 / sampleRate_ : 0;
}

std::int64_t WavePlayback::positionMs() const
{
    // The sink's processed time counts from where play started, so startMs_ is added; without a
    // sink the elapsed clock stands in, and when halted the held position is used; the result
    // stays within the file's length.
    std::int64_t pos = heldMs_;
    if (sink_)
        pos = startMs_ + sink_->processedUSecs() / 1000;
    else if (clock_.isValid())
        pos = startMs_ + clock_.elapsed();
    return std::clamp<std::int64_t>(pos, 0, lengthMs());
}

bool WavePlayback::play()
{
    if (!pipe_) {
        error_ = QStringLiteral("没有打开的声音文件");
        return false;
    }
    if (playing())
        return true;
    // The held position is capped at the length and turned into the nearest frame: 1500 ms at
    // 44100 Hz is frame 66150.
    const std::int64_t from = std::min(heldMs_, lengthMs());
    if (!pipe_->seekFrame((from * sampleRate_ + 500) / 1000)) {
        error_ = QStringLiteral("无法定位到 %1 毫秒").arg(from);
        return false;
    }
    // Clears the end mark of an earlier run, so a replay is not taken as finished at once.
    pipe_->rewindEnd();
    startMs_ = from;

    const QAudioDevice device = output_ ? *output_ : QMediaDevices::defaultAudioOutput();
    QAudioFormat format;
    format.setSampleRate(sampleRate_);
    format.setChannelCount(pipe_->info().channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isNull() && device.isFormatSupported(format)) {
        sink_ = std::make_unique<QAudioSink>(device, format);
        // reachEnd is queued so that halt never destroys the sink inside its own stateChanged
        // signal.
        connect(sink_.get(), &QAudioSink::stateChanged, this, [this](QAudio::State st) {
            // Idle with the file read to its end: everything has been handed over.
            if (st == QAudio::IdleState && pipe_ && pipe_->atEnd())
                QMetaObject::invokeMethod(this, &WavePlayback::reachEnd, Qt::QueuedConnection);
        });
        sink_->start(pipe_.get());
        if (sink_->error() == QAudio::NoError)
            return true;
        // A sink that fails to start is dropped and the silent clock below takes over.
        sink_.reset();
    }
    // No usable output: keep time without sound.
    clock_.start();
    // The single-shot timer fires when the rest of the file would have played, and reachEnd then
    // ends playback as the sink would.
    endTimer_.start(static_cast<int>(lengthMs() - from));
    return true;
}

void WavePlayback::pause()
{
    if (playing())
        halt(positionMs());
}

bool WavePlayback::seek(std::int64_t ms)
{
    if (!pipe_) {
        error_ = QStringLiteral("没有打开的声音文件");
        return false;
    }
    const bool wasPlaying = playing();
    // Only the held position moves; a file that was playing is started again from there by play.
    halt(std::clamp<std::int64_t>(ms, 0, lengthMs()));
    return wasPlaying ? play() : true;
}

void WavePlayback::halt(std::int64_t heldMs)
{
    endTimer_.stop();
    clock_.invalidate();
    if (sink_) {
        // Disconnected first so that the stop's own state change cannot queue a reachEnd.
        sink_->disconnect(this);
        sink_->stop();
        sink_.reset();
    }
    heldMs_ = heldMs;
}

void WavePlayback::reachEnd()
{
    if (!playing())
        return;
    // The position is held at the end, so a later play starts there unless a seek moves it first.
    halt(lengthMs());
    Q_EMIT finished();
}

} // namespace orvalen
