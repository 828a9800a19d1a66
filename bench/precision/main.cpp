// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Precision and cost of the audio player component, printed as tables.
//
// Renders seeded random sentence segments of 10-minute MP3 files (CBR, VBR
// with a Xing header, VBR without one) through the WAV output exactly as a
// sentence play does it (Open, Seek to the start, Play, Pause at the first
// position past the end) and compares them with a reference decode of the
// whole file; renders the same segments with mpv (default hr-seek, and with a
// demuxer pre-roll) for comparison. Then: Open time against file length, time
// from Play after a deep Seek to the first frame handed to the output, the
// longest stall of the window's thread while long files open and seek, CPU
// time per minute of audio, peak memory for a 60-minute file.
//
// Usage: bench_precision [--segments N] [--keep DIR] [--stalls] [--first-sound]
// (--stalls prints only the window-stall table of long files; --first-sound
// only the time from Play to the first sound at the sound server's monitor.)
// (--memory FILE WARMUP is the child process that measures memory.)
#include "devicebench.h"
#include "speechstartbench.h"
#include "stallbench.h"
#include "player/engine/audioplayer.h"
#include "player/engine/pulseoutput.h"
#include "player/engine/positionunits.h"
#include "player/engine/silentclockoutput.h"
#include "player/engine/wavfileoutput.h"
#include "soundfixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sndfile.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Every MP3 fixture is made at this rate and channel count. Analysis divides sample counts by
// kChannels to get frames.
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// One stdout stream is shared by every table here and passed to the bench:: printers. Each printer
// flushes, so tables appear while the long runs go on.
QTextStream out(stdout);

// Positions are in units of 10 ms. renderMpv turns them into seconds by dividing by 100.
struct Segment {
    int start = 0;
    int end = 0; // the sentence's end position; play pauses at the first position past it
};

// User plus system CPU time of this process, in seconds. Seconds and microseconds are added
// separately and then combined.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Finds the /proc/self/status line that starts with key and returns its first number, which the
// kernel gives in kB. "VmRSS:\t  12345 kB" becomes "12345 kB" after the key is cut and the rest
// trimmed, then 12345. Returns -1 if the file cannot be read or no line matches.
qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Converts frames at kRate to milliseconds: 44100 frames give 1000 ms, 441 give 10 ms.
double ms(std::int64_t frames)
{
    return double(frames) * 1000.0 / kRate;
}

// Takes every frame at once and drops it: rendering cost without disk.
class DiscardOutput final : public AudioOutput {
public:
    // Every start resets the count, so framesHeard covers only the current run.
    bool start(const PcmFormat &) override
    {
        m_run = 0;
        m_running = true;
        return true;
    }
    void stop() override { m_running = false; }
    // Offers 65536 frames of room while running and none once stopped.
    std::int64_t framesFree() const override { return m_running ? 1 << 16 : 0; }
    // Accepts the whole block without looking at the samples.
    std::int64_t write(const std::int16_t *, std::int64_t count) override
    {
        m_run += count;
        return count;
    }
    std::int64_t framesHeard() const override { return m_run; }
    bool isPaced() const override { return false; }

private:
    std::int64_t m_run = 0;
    bool m_running = false;
};

// Notes when the first frame of a run reaches the wrapped output.
class TimingOutput final : public AudioOutput {
public:
    // The clock starts with the object, so now() and firstWriteNs() share one time base and can be
    // subtracted.
    explicit TimingOutput(std::unique_ptr<AudioOutput> inner) : m_inner(std::move(inner)) { m_clock.start(); }
    bool start(const PcmFormat &format) override
    {
        // Clearing the mark on each start means only writes after the latest start are timed.
        m_firstWriteNs.reset();
        return m_inner->start(format);
    }
    void stop() override { m_inner->stop(); }
    std::int64_t framesFree() const override { return m_inner->framesFree(); }
    // Only a write the inner output actually accepted (taken > 0) sets the time. A write that
    // takes nothing leaves it unset.
    std::int64_t write(const std::int16_t *frames, std::int64_t count) override
    {
        const std::int64_t taken = m_inner->write(frames, count);
        if (taken > 0 && !m_firstWriteNs)
            m_firstWriteNs = m_clock.nsecsElapsed();
        return taken;
    }
    std::int64_t framesHeard() const override { return m_inner->framesHeard(); }
    bool isPaced() const override { return m_inner->isPaced(); }
    bool hasFailed() const override { return m_inner->hasFailed(); }
    QString errorString() const override { return m_inner->errorString(); }

    std::int64_t now() const { return m_clock.nsecsElapsed(); }
    std::optional<std::int64_t> firstWriteNs() const { return m_firstWriteNs; }

private:
    std::unique_ptr<AudioOutput> m_inner;
    QElapsedTimer m_clock;
    std::optional<std::int64_t> m_firstWriteNs;
};

// Runs the event loop (sleeping between events) until done() or the timeout.
void spinUntil(const std::function<bool()> &done, int timeoutMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // wakes the loop to look at done() and the clock
    wake.start(20);
    // WaitForMoreEvents blocks until some event arrives. The 20 ms timer guarantees one at least
    // that often, so done() and the clock are checked at about that interval, and the timeout can
    // run over by up to one tick.
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A WAV file as 16-bit frames; float files (mpv) are rounded as FFmpeg's
// own float-to-16-bit conversion does, so equal decodes compare equal.
Pcm readAnyWav(const QString &path)
{
    // Returns an empty Pcm when the file cannot be opened.
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    Pcm pcm;
    // Float samples are scaled by 32768, rounded to nearest and clamped. For example, 0.5 gives
    // 16384, -1.0 gives -32768, and 1.0 gives 32768, which is clamped to 32767.
    if ((info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT) {
        std::vector<float> f(std::size_t(info.frames * info.channels));
        // Shrinks to what was actually read, times the channel count, in case the file holds fewer
        // frames than its header said.
        f.resize(std::size_t(sf_readf_float(file, f.data(), info.frames) * info.channels));
        pcm.resize(f.size());
        for (std::size_t i = 0; i < f.size(); ++i)
            pcm[i] = std::int16_t(std::clamp<long>(std::lrintf(f[i] * 32768.0f), -32768, 32767));
    } else {
        pcm.resize(std::size_t(info.frames * info.channels));
        pcm.resize(std::size_t(sf_readf_short(file, pcm.data(), info.frames) * info.channels));
    }
    sf_close(file);
    return pcm;
}

// Every count is in frames at kRate. `empty` stays true when the piece was too short to measure,
// and printSummaries skips such measures.
struct Measure {
    std::int64_t startErrorFrames = 0;
    std::int64_t endOvershootFrames = 0;
    std::int64_t wrongFrames = 0;     // in the whole segment
    std::int64_t wrongFirst200ms = 0; // right after the start
    bool empty = true;
};

Measure analyse(const Pcm &piece, const Pcm &reference, const Segment &s)
{
    Measure m;
    const std::int64_t frames = std::int64_t(piece.size()) / kChannels;
    // Pieces shorter than half a second (22050 frames) are not analysed.
    if (frames < kRate / 2)
        return m;
    m.empty = false;
    const std::int64_t from = framesAtUnit(s.start, kRate);
    const std::int64_t to = framesAtUnit(s.end, kRate);
    // align on the audio after the first 200 ms, past any warm-up noise
    const std::int64_t skip = kRate / 5;
    // Searches for where the piece lies in the reference near `from`, within half a second. The
    // comparison starts 200 ms into the piece and covers at most half a second, or less if the
    // piece is shorter. `offset` is the reference frame that matches the piece's first frame.
    const std::int64_t offset = bestAlignment(piece, reference, from, kRate / 2, kChannels, skip,
                                              std::min<std::int64_t>(kRate / 2, frames - skip));
    // A positive value means playback started late and lost the sentence's first frames; a
    // negative one means it began early. An offset of from + 441 gives +10 ms.
    m.startErrorFrames = offset - from;
    // This is where the piece ends relative to the sentence's end. A piece aligned at `from` that
    // is 441 frames longer than to − from gives an overshoot of 10 ms.
    m.endOvershootFrames = offset + frames - to;
    m.wrongFrames = countWrongFrames(piece, reference, offset, kChannels);
    // The extra `skip` argument narrows the count to the first 200 ms after the aligned start.
    m.wrongFirst200ms = countWrongFrames(piece, reference, offset, kChannels, skip);
    return m;
}

struct Summary {
    QString file, player;
    std::vector<Measure> measures;
};

// Prints one row per file and player. Each row gives the exact-start count over the measured
// segments, the min..max of start error and end overshoot in ms, the largest wrong-frame count in
// the first 200 ms, and the total of wrong frames. Negative widths left-align the text columns.
void printSummaries(const std::vector<Summary> &rows)
{
    out << "\nSentence segments: start error and end overshoot against the reference decode\n"
        << "(error in ms; exact = segments starting on the very sample; wrong = frames that differ from the\n"
        << " reference at the segment's alignment, in the first 200 ms and in the whole segment)\n\n";
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
               .arg("file", -16)
               .arg("player", -26)
               .arg("exact", 6)
               .arg("start err ms (min..max)", 24)
               .arg("end over ms (min..max)", 23)
               .arg("wrong <200ms max", 17)
               .arg("wrong total", 12)
               .arg("n", 3);
    for (const Summary &row : rows) {
        int exact = 0, n = 0;
        double sMin = 1e9, sMax = -1e9, eMin = 1e9, eMax = -1e9;
        std::int64_t wrongFirstMax = 0, wrongTotal = 0;
        for (const Measure &m : row.measures) {
            if (m.empty)
                continue;
            ++n;
            exact += m.startErrorFrames == 0;
            sMin = std::min(sMin, ms(m.startErrorFrames));
            sMax = std::max(sMax, ms(m.startErrorFrames));
            eMin = std::min(eMin, ms(m.endOvershootFrames));
            eMax = std::max(eMax, ms(m.endOvershootFrames));
            wrongFirstMax = std::max(wrongFirstMax, m.wrongFirst200ms);
            wrongTotal += m.wrongFrames;
        }
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8\n")
                   .arg(row.file, -16)
                   .arg(row.player, -26)
                   .arg(QStringLiteral("%1/%2").arg(exact).arg(n), 6)
                   .arg(QStringLiteral("%1 .. %2").arg(sMin, 0, 'f', 2).arg(sMax, 0, 'f', 2), 24)
                   .arg(QStringLiteral("%1 .. %2").arg(eMin, 0, 'f', 2).arg(eMax, 0, 'f', 2), 23)
                   .arg(wrongFirstMax, 17)
                   .arg(wrongTotal, 12)
                   .arg(n, 3);
    }
    out.flush();
}

// Our component: every segment rendered by one player into one WAV file.
std::vector<Pcm> renderOurs(const QString &path, const std::vector<Segment> &segments, const QString &wavPath)
{
    auto wavOutput = std::make_unique<WavFileOutput>(wavPath);
    WavFileOutput *wav = wavOutput.get();
    AudioPlayer player(std::move(wavOutput));
    int endLimit = 0;
    // Pauses at the first reported position past endLimit. endLimit is set for each segment before
    // its Play.
    QObject::connect(&player, &AudioComponent::PositionChanged, &player, [&](std::int32_t p) {
        if (p > endLimit)
            player.Pause();
    });
    std::vector<std::int64_t> sizes;
    for (const Segment &s : segments) {
        const std::int64_t before = wav->framesWritten();
        // A failed Open or Seek records a size of 0, so pieces stay index-aligned with segments.
        // main() indexes them by the same i.
        if (!player.Open(path, QString()) || !player.Seek(s.start)) {
            out << "open/seek failed: " << player.errorString() << "\n";
            sizes.push_back(0);
            continue;
        }
        endLimit = s.end;
        player.Play();
        // The wait ends when the player leaves Playing, through the pause above or by reaching the
        // end of the file.
        spinUntil([&] { return player.state() != AudioPlayer::State::Playing; });
        sizes.push_back(wav->framesWritten() - before);
    }
    wav->close();
    const Pcm all = readSound(wavPath);
    std::vector<Pcm> pieces;
    std::int64_t at = 0;
    for (const std::int64_t n : sizes) {
        // `at` and `n` count frames, so they are multiplied by kChannels to index samples.
        pieces.emplace_back(all.begin() + at * kChannels, all.begin() + (at + n) * kChannels);
        at += n;
    }
    return pieces;
}

Pcm renderMpv(const QString &path, const Segment &s, const QStringList &extra, const QString &wavPath)
{
    // Removing the previous output first means a failed mpv run reads back as an empty Pcm rather
    // than the last segment's audio.
    QFile::remove(wavPath);
    QProcess mpv;
    // Units become seconds with two decimals, so 12345 becomes --start=123.45. Output goes to a
    // float WAV, which readAnyWav rounds to 16 bits.
    QStringList args{QStringLiteral("--no-config"),
                     QStringLiteral("--really-quiet"),
                     QStringLiteral("--no-video"),
                     QStringLiteral("--ao=pcm"),
                     QStringLiteral("--ao-pcm-file=") + wavPath,
                     QStringLiteral("--audio-format=float"),
                     QStringLiteral("--start=%1").arg(s.start / 100.0, 0, 'f', 2),
                     QStringLiteral("--end=%1").arg(s.end / 100.0, 0, 'f', 2)};
    args += extra;
    args << path;
    mpv.start(findProgram(QStringLiteral("mpv")), args);
    // No time limit: the run waits for mpv to finish.
    mpv.waitForFinished(-1);
    return readAnyWav(wavPath);
}

// Sorts a copy and returns the element at size/2, the upper of the two middle values for an even
// count. Returns 0 when empty.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times three opens, each by a new player, and returns the median in seconds. main() prints it in
// ms. The first failed open returns -1.
double openSeconds(const QString &path)
{
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        AudioPlayer player(std::make_unique<DiscardOutput>());
        QElapsedTimer t;
        t.start();
        if (!player.Open(path, QString()))
            return -1;
        times.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    return median(times);
}

// Play after a deep Seek: time to the first frame handed to the output.
std::vector<double> firstSampleMs(const QString &path, std::unique_ptr<AudioOutput> inner, int deepFrom, int deepTo,
                                  QRandomGenerator &rng)
{
    // The raw pointer stays usable because the player keeps the output alive for as long as
    // `timing` is used here.
    auto timingOutput = std::make_unique<TimingOutput>(std::move(inner));
    TimingOutput *timing = timingOutput.get();
    AudioPlayer player(std::move(timingOutput));
    std::vector<double> result;
    if (!player.Open(path, QString()))
        return result;
    // Each of the 20 rounds pauses and then seeks to a random position in [deepFrom, deepTo). For
    // example, 900000..959000 is 150:00..159:50.
    for (int i = 0; i < 20; ++i) {
        player.Pause();
        player.Seek(deepFrom + int(rng.bounded(deepTo - deepFrom)));
        // t0 is taken after the Seek, so only the time from Play to the first accepted write is
        // measured.
        const std::int64_t t0 = timing->now();
        player.Play();
        spinUntil([&] { return timing->firstWriteNs().has_value(); }, 5000);
        // A round with no write within 5 s is left out. The result can hold fewer than 20 values,
        // or none if Open failed.
        if (timing->firstWriteNs())
            result.push_back(double(*timing->firstWriteNs() - t0) / 1e6);
    }
    player.Stop();
    return result;
}

// CPU share of one core while playing in real time for `seconds`.
double realTimeCpuPercent(const QString &path, std::unique_ptr<AudioOutput> output, int seconds)
{
    AudioPlayer player(std::move(output));
    // Returns -1 if Open, the seek to 60 s, or Play fails.
    if (!player.Open(path, QString()) || !player.Seek(6000) || !player.Play())
        return -1;
    spinUntil([&] { return player.position() > 6010; }, 5000); // past the start-up of the output
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Only wall time passes here. The CPU share is what this process used during it, divided by
    // that wall time.
    spinUntil([&] { return false; }, seconds * 1000);
    const double share = (cpuSeconds() - cpu0) / (double(wall.nsecsElapsed()) / 1e9) * 100.0;
    player.Stop();
    return share;
}

// Runs as a separate process, so memory figures are not inflated by the parent's earlier work. It
// prints four kB values on one line: idle, after warm-up, after Open, and peak. main() accepts the
// output only if it has exactly four fields. A failure returns 1 with nothing printed.
int memoryChild(const QString &path, const QString &warmUp)
{
    AudioPlayer player(std::make_unique<DiscardOutput>());
    const qint64 idle = statusKb("VmRSS:");
    // A short play of another file first: libraries' code and tables come in
    // once, whatever the file's length.
    if (!player.Open(warmUp, QString()) || !player.Play())
        return 1;
    // Plays the warm-up file until past position 100 (1 s).
    spinUntil([&] { return player.position() > 100; });
    player.Close();
    const qint64 warm = statusKb("VmRSS:");
    if (!player.Open(path, QString()))
        return 1;
    const qint64 afterOpen = statusKb("VmRSS:");
    QRandomGenerator rng(5);
    for (int i = 0; i < 10; ++i) { // seeks all over, a few seconds each
        // Each of the 10 seeks goes to a random position below the length. Playback runs 300 units
        // (3 s) or until the player stops on its own.
        player.Seek(int(rng.bounded(player.length())));
        player.Play();
        const int stopAt = player.position() + 300;
        spinUntil([&] { return player.state() != AudioPlayer::State::Playing || player.position() >= stopAt; });
        player.Pause();
    }
    player.Seek(0); // and the whole file once
    player.Play();
    spinUntil([&] { return player.state() != AudioPlayer::State::Playing; });
    // VmHWM is the peak resident size since the process started, so it covers the warm-up, the
    // seeks and the full play.
    const qint64 peak = statusKb("VmHWM:");
    std::printf("%lld %lld %lld %lld\n", static_cast<long long>(idle), static_cast<long long>(warm),
                static_cast<long long>(afterOpen), static_cast<long long>(peak));
    return 0;
}

// A quiet tone of `minutes` as a mono 22.05 kHz WAV, as the recorder keeps
// its recordings; written once and kept.
QString longWave(const QString &dir, int minutes)
{
    QString path = dir + QStringLiteral("/recording%1.wav").arg(minutes);
    if (QFile::exists(path))
        return path;
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    // If the file cannot be created, the path is still returned.
    if (!file)
        return path;
    // One second of samples per block. At 220 Hz a block holds exactly 220 cycles, so consecutive
    // blocks join without a jump. Sixty minutes make 3600 blocks, about 159 MB of samples.
    std::vector<short> block(22050);
    for (std::int64_t second = 0; second < std::int64_t(minutes) * 60; ++second) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = short(2000 * std::sin(double(i) * 2 * M_PI * 220 / 22050));
        sf_write_short(file, block.data(), sf_count_t(block.size()));
    }
    sf_close(file);
    return path;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The memory child is recognised only by this exact form: the program name, --memory, the file
    // and the warm-up file.
    if (args.size() == 4 && args[1] == QLatin1String("--memory"))
        return memoryChild(args[2], args[3]);
    int segmentCount = 20;
    // `i > 0` ignores a match at the program name. Each option needs a following value.
    if (const qsizetype i = args.indexOf(QStringLiteral("--segments")); i > 0 && i + 1 < args.size())
        segmentCount = args[i + 1].toInt();
    QTemporaryDir tmp;
    QString dir = tmp.path();
    // With --keep, made files persist in that directory. Later runs reuse them, because each
    // writer first checks whether its file already exists.
    if (const qsizetype i = args.indexOf(QStringLiteral("--keep")); i > 0 && i + 1 < args.size()) {
        dir = args[i + 1];
        QDir().mkpath(dir);
    }
    const bool haveMpv = !findProgram(QStringLiteral("mpv")).isEmpty();
    // ffmpeg and lame are required before any table is printed, including the --first-sound and
    // --stalls ones.
    if (findProgram(QStringLiteral("ffmpeg")).isEmpty() || findProgram(QStringLiteral("lame")).isEmpty()) {
        out << "needs the ffmpeg and lame programs\n";
        return 1;
    }

    if (const qsizetype i = args.indexOf(QStringLiteral("--first-speech")); i > 0 && i + 1 < args.size()) {
        bench::printSpeechStartTable(out, args[i + 1]);
        return 0;
    }
    if (args.contains(QStringLiteral("--first-sound"))) {
        bench::printFirstSoundTable(out, dir, 5);
        return 0;
    }
    if (args.contains(QStringLiteral("--stalls"))) {
        // The same 600 s signal and seed are used as in the full run below, so a kept raw10.mp3
        // serves both paths.
        const QString raw10 = dir + "/raw10.mp3";
        if (!QFile::exists(raw10)
            && !writeMp3(raw10, Mp3Kind::VbrHeaderless, makeSignal(600, kRate, kChannels, 42), kRate, kChannels)) {
            out << "cannot write " << raw10 << "\n";
            return 1;
        }
        const QString raw60 = repeatFile(raw10, 6, dir + "/raw60.mp3");
        bench::printUiStallTable(out, {{raw10, 10}, {raw60, 60}, {repeatFile(raw10, 16, dir + "/raw160.mp3"), 160}});
        bench::printWorkStallTable(out, dir, raw60, longWave(dir, 60), 60);
        return 0;
    }

    out << "Making 10-minute MP3 files in " << dir << " ...\n";
    out.flush();
    const Pcm source = makeSignal(600, kRate, kChannels, 42);
    struct Kind {
        Mp3Kind kind;
        QString path;
        std::int64_t trim;
    };
    // Only the header-less VBR file gets a trim for its reference decode.
    std::vector<Kind> kinds{{Mp3Kind::Cbr, dir + "/cbr10.mp3", 0},
                            {Mp3Kind::VbrXing, dir + "/vbr10.mp3", 0},
                            {Mp3Kind::VbrHeaderless, dir + "/raw10.mp3", kHeaderlessDelay}};
    for (const Kind &k : kinds)
        if (!QFile::exists(k.path) && !writeMp3(k.path, k.kind, source, kRate, kChannels)) {
            out << "cannot write " << k.path << "\n";
            return 1;
        }

    // A fixed seed gives the same segments on every run and for all three files. Starts stay below
    // 59000 (9:50) and lengths are 100..799 units. The largest end, 59798, stays inside the 600 s
    // (60000-unit) file.
    QRandomGenerator rng(20240917);
    std::vector<Segment> segments;
    for (int i = 0; i < segmentCount; ++i) {
        const int start = int(rng.bounded(59000));
        segments.push_back({start, start + 100 + int(rng.bounded(700))});
    }

    std::vector<Summary> rows;
    double renderCpu = 0, renderAudio = 0;
    for (const Kind &k : kinds) {
        const Pcm reference = referenceDecode(k.path, kChannels, k.trim);
        out << "  " << mp3KindName(k.kind) << ": reference " << ms(std::int64_t(reference.size()) / kChannels) / 1000
            << " s\n";
        out.flush();
        // Only our rendering is timed. Analysis and mpv runs are outside the CPU figure.
        const double cpu0 = cpuSeconds();
        const std::vector<Pcm> ours = renderOurs(k.path, segments, dir + "/ours.wav");
        renderCpu += cpuSeconds() - cpu0;
        Summary mine{QString::fromLatin1(mp3KindName(k.kind)), QStringLiteral("Orvalen (WAV output)"), {}};
        for (std::size_t i = 0; i < segments.size(); ++i) {
            mine.measures.push_back(analyse(ours[i], reference, segments[i]));
            // Adds the seconds of audio this player produced, for the CPU-per-minute line later.
            renderAudio += ms(std::int64_t(ours[i].size()) / kChannels) / 1000;
        }
        rows.push_back(std::move(mine));
        // Without mpv, each file gets only our row.
        if (!haveMpv)
            continue;
        const QList<QPair<QString, QStringList>> variants{
            {QStringLiteral("mpv hr-seek (default)"), {}},
            {QStringLiteral("mpv hr-seek, 1 s pre-roll"), {QStringLiteral("--hr-seek-demuxer-offset=1")}}};
        for (const auto &[name, extra] : variants) {
            Summary theirs{QString::fromLatin1(mp3KindName(k.kind)), name, {}};
            for (const Segment &s : segments)
                theirs.measures.push_back(analyse(renderMpv(k.path, s, extra, dir + "/mpv.wav"), reference, s));
            rows.push_back(std::move(theirs));
        }
    }
    printSummaries(rows);

    // Open time against length: header-less VBR joined end to end (no index
    // in the file, so the whole file is scanned).
    out << "\nOpen time (warm cache, median of 3), header-less VBR unless noted\n";
    // Joining 6 and 16 copies of the 10-minute file makes 60- and 160-minute files.
    const QString raw60 = repeatFile(kinds[2].path, 6, dir + "/raw60.mp3");
    const QString raw160 = repeatFile(kinds[2].path, 16, dir + "/raw160.mp3");
    const QList<QPair<QString, QString>> opens{{QStringLiteral("10 min (CBR, Info header)"), kinds[0].path},
                                               {QStringLiteral("10 min (VBR, Xing header)"), kinds[1].path},
                                               {QStringLiteral("10 min"), kinds[2].path},
                                               {QStringLiteral("60 min"), raw60},
                                               {QStringLiteral("160 min"), raw160}};
    for (const auto &[what, file] : opens)
        out << QStringLiteral("  %1 %2 ms\n").arg(what, -28).arg(openSeconds(file) * 1000, 8, 'f', 1);
    out.flush();

    // Play after a deep seek: first frame handed to the output.
    out << "\nPlay after a deep Seek: time to the first frame handed to the output (20 seeks, median / max)\n";
    // Prints median and maximum in ms, or "not measured" when no round produced a write.
    auto report = [&](const QString &what, const std::vector<double> &t) {
        if (t.empty()) {
            out << "  " << what << ": not measured\n";
            return;
        }
        out << QStringLiteral("  %1 %2 / %3 ms\n")
                   .arg(what, -40)
                   .arg(median(t), 6, 'f', 2)
                   .arg(*std::max_element(t.begin(), t.end()), 6, 'f', 2);
        out.flush();
    };
    // 54000..59000 is 9:00..9:50 into the 10-minute file. The same rng keeps advancing across all
    // reports.
    report(QStringLiteral("WAV output, 10 min VBR, past 9 min"),
           firstSampleMs(kinds[1].path, std::make_unique<DiscardOutput>(), 54000, 59000, rng));
    report(QStringLiteral("WAV output, 160 min, past 150 min"),
           firstSampleMs(raw160, std::make_unique<DiscardOutput>(), 900000, 959000, rng));
    report(QStringLiteral("silent clock, 160 min, past 150 min"),
           firstSampleMs(raw160, std::make_unique<SilentClockOutput>(), 900000, 959000, rng));
    // The sound-device rows appear only when PulseOutput reports the server is available.
    const bool haveDevice = PulseOutput::isAvailable();
    if (haveDevice)
        report(QStringLiteral("sound device, 160 min, past 150 min"),
               firstSampleMs(raw160, std::make_unique<PulseOutput>(), 900000, 959000, rng));

    bench::printOpenStallTable(out, dir, {kinds[2].path, raw60, raw160});
    bench::printUiStallTable(out, {{kinds[2].path, 10}, {raw60, 60}, {raw160, 160}});
    bench::printWorkStallTable(out, dir, raw60, longWave(dir, 60), 60);
    bench::printSpeedTable(out, dir, kinds[1].path);
    bench::printRestartTable(out, dir);

    // CPU
    out << "\nCPU\n";
    {
        // Renders all 10 minutes into the discarding output. The CPU time divided by 10 is the
        // cost per minute of audio.
        AudioPlayer player(std::make_unique<DiscardOutput>());
        player.Open(kinds[1].path, QString());
        const double cpu0 = cpuSeconds();
        player.Play();
        spinUntil([&] { return player.state() != AudioPlayer::State::Playing; });
        // For example, 3 s of CPU gives 300 ms per minute, which is 0.3 / 60 × 100 = 0.5% of a
        // core in real time.
        const double perMinute = (cpuSeconds() - cpu0) / 10.0;
        out << QStringLiteral(
                   "  rendering all of 10 min VBR:        %1 ms CPU per minute of audio (%2% of a core in real time)\n")
                   .arg(perMinute * 1000, 0, 'f', 1)
                   .arg(perMinute / 60 * 100, 0, 'f', 2);
        // CPU seconds per second of audio, times 60 × 1000, gives ms per minute. max(…, 1.0)
        // divides by at least one second when little audio was produced.
        out << QStringLiteral(
                   "  the sentence segments above:        %1 ms CPU per minute of audio (an Open for each)\n")
                   .arg(renderCpu / std::max(renderAudio, 1.0) * 60 * 1000, 0, 'f', 1);
    }
    out << QStringLiteral("  playing 20 s, silent clock:         %1% of one core\n")
               .arg(realTimeCpuPercent(kinds[1].path, std::make_unique<SilentClockOutput>(), 20), 0, 'f', 2);
    if (haveDevice)
        out << QStringLiteral(
                   "  playing 20 s, sound device:         %1% of one core (this process; the sound server apart)\n")
                   .arg(realTimeCpuPercent(kinds[1].path, std::make_unique<PulseOutput>(), 20), 0, 'f', 2);
    out.flush();

    // Memory, in a fresh process.
    QProcess child;
    // The child measures the 60-minute file, with the 10-minute CBR file as its warm-up.
    child.start(app.applicationFilePath(), {QStringLiteral("--memory"), raw60, kinds[0].path});
    child.waitForFinished(-1);
    const QList<QByteArray> kb = child.readAllStandardOutput().trimmed().split(' ');
    if (kb.size() == 4) {
        const qint64 idle = kb[0].toLongLong(), warm = kb[1].toLongLong(), afterOpen = kb[2].toLongLong(),
                     peak = kb[3].toLongLong();
        // Values arrive in kB and are printed in MB (÷ 1024). All but the first are differences
        // above the idle figure.
        out << QStringLiteral("\nMemory (resident), 60-minute file: Open, 10 seeks, then all 60 min rendered\n"
                              "  idle player %1 MB; after a first short play (code and tables loaded) +%2 MB;\n"
                              "  60-min file open +%3 MB; peak +%4 MB above idle\n")
                   .arg(idle / 1024.0, 0, 'f', 1)
                   .arg((warm - idle) / 1024.0, 0, 'f', 1)
                   .arg((afterOpen - idle) / 1024.0, 0, 'f', 1)
                   .arg((peak - idle) / 1024.0, 0, 'f', 1);
    } else {
        out << "\nMemory: the child process failed\n";
    }
    out.flush();
    return 0;
}
