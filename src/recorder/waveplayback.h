#pragma once

#include "recorder/soundplayback.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

class QAudioSink;

namespace orvalen {

class FramePipe;

// Plays wave files (and whatever else libsndfile reads) on the default sound
// output, or against a silent clock at real-time pace where the machine has
// no output, so positions still run.
class WavePlayback : public SoundPlayback {
    Q_OBJECT
public:
    // Without `output` the default output at play time; a null one means
    // none, which selects the silent clock.
    explicit WavePlayback(std::optional<QAudioDevice> output = std::nullopt,
                          QObject *parent = nullptr);
    ~WavePlayback() override;

    bool open(const QString &path) override;
    void close() override;
    bool play() override;
    void pause() override;
    bool seek(std::int64_t ms) override;

    std::int64_t lengthMs() const override;
    std::int64_t positionMs() const override;
    QString errorString() const override { return error_; }

private:
    void halt(std::int64_t heldMs);
    void reachEnd();
    bool playing() const { return sink_ != nullptr || clock_.isValid(); }

    std::optional<QAudioDevice> output_;
    std::unique_ptr<FramePipe> pipe_;
    std::unique_ptr<QAudioSink> sink_;
    QElapsedTimer clock_; // valid while playing on the silent clock
    QTimer endTimer_;
    int sampleRate_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t startMs_ = 0; // position where the running play began
    std::int64_t heldMs_ = 0;  // position while not playing
    QString error_;
};

} // namespace orvalen
