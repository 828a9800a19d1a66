// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "courseaudio.h"

#include "festivalvoice.h"
#include "mp3header.h"

#include <QFile>
#include <QFileInfo>

#include <flite.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>

// flite1-dev installs the voices' libraries without headers.
extern "C" {
#define ORVALEN_FLITE_VOICE(v)                                                                                         \
    cst_voice *register_cmu_us_##v(const char *voxdir);                                                                \
    void unregister_cmu_us_##v(cst_voice *voice);
ORVALEN_FLITE_VOICE(slt)
ORVALEN_FLITE_VOICE(rms)
ORVALEN_FLITE_VOICE(awb)
ORVALEN_FLITE_VOICE(kal)
ORVALEN_FLITE_VOICE(kal16)
#undef ORVALEN_FLITE_VOICE
}

namespace orvalen::course {

namespace {

// Speech a little slower than the voices' own pace is easier to follow and
// to repeat, and still sounds natural.
constexpr float kDurationStretch = 1.1f;

// Loudness every sentence is brought to, and the peak it may not pass (MP3
// decoding overshoots a little, so full scale is kept well clear).
constexpr float kTargetRms = 0.1f;
constexpr float kMaxPeak = 0.7f;

// Near-silence at a sentence's ends: 40 dB below its peak. Past it a short
// edge fades out, so the word endings below that level are not cut hard.
constexpr float kSilenceRatio = 0.01f;
constexpr int64_t kEdgeSamples = kCourseRate / 100; // 10 ms

// flite reads plain ASCII; typographic marks would be spelt out or dropped.
QString plainForSpeech(const QString &english)
{
    QString text = english;
    text.replace(u'\u2019', u'\'').replace(u'\u2018', u'\'');
    text.replace(u'\u201c', u'"').replace(u'\u201d', u'"');
    text.replace(u'\u2013', u',').replace(u'\u2014', u',');
    text.replace(u'\u2026', QStringLiteral("..."));
    return text;
}

constexpr const char *kFestivalVoice = "slt-hts";

struct FliteVoice {
    const char *name;
    cst_voice *(*registerVoice)(const char *voxdir);
    void (*unregisterVoice)(cst_voice *voice);
};

// The alternating voices' male voice is the first.
const FliteVoice kFliteVoices[] = {
    {"rms", register_cmu_us_rms, unregister_cmu_us_rms},       {"slt", register_cmu_us_slt, unregister_cmu_us_slt},
    {"awb", register_cmu_us_awb, unregister_cmu_us_awb},       {"kal", register_cmu_us_kal, unregister_cmu_us_kal},
    {"kal16", register_cmu_us_kal16, unregister_cmu_us_kal16},
};

const FliteVoice *fliteVoice(const QString &name)
{
    for (const FliteVoice &v : kFliteVoices)
        if (name == QLatin1String(v.name))
            return &v;
    return nullptr;
}

struct SwrFree {
    void operator()(SwrContext *c) const { swr_free(&c); }
};

// Mono float samples at `fromRate` to kCourseRate.
bool resampleMono(std::vector<float> &samples, int fromRate, QString *error)
{
    if (fromRate == kCourseRate || samples.empty())
        return true;
    AVChannelLayout mono;
    av_channel_layout_default(&mono, 1);
    SwrContext *raw = nullptr;
    if (swr_alloc_set_opts2(&raw, &mono, AV_SAMPLE_FMT_FLT, kCourseRate, &mono, AV_SAMPLE_FMT_FLT, fromRate, 0, nullptr)
            < 0
        || swr_init(raw) < 0) {
        swr_free(&raw);
        *error = QStringLiteral("cannot resample from %1 Hz").arg(fromRate);
        return false;
    }
    std::unique_ptr<SwrContext, SwrFree> swr(raw);
    const int inCount = int(samples.size());
    std::vector<float> out(size_t(swr_get_out_samples(swr.get(), inCount)) + 64);
    const uint8_t *in = reinterpret_cast<const uint8_t *>(samples.data());
    uint8_t *outPtr = reinterpret_cast<uint8_t *>(out.data());
    const int got = swr_convert(swr.get(), &outPtr, int(out.size()), &in, inCount);
    if (got < 0) {
        *error = QStringLiteral("cannot resample from %1 Hz").arg(fromRate);
        return false;
    }
    int total = got;
    // Drain what the filter still holds.
    for (;;) {
        if (size_t(total) + 1024 > out.size())
            out.resize(size_t(total) + 1024);
        uint8_t *tail = reinterpret_cast<uint8_t *>(out.data() + total);
        const int more = swr_convert(swr.get(), &tail, 1024, nullptr, 0);
        if (more <= 0)
            break;
        total += more;
    }
    out.resize(size_t(total));
    samples = std::move(out);
    return true;
}

} // namespace

const std::vector<VoiceChoice> &voiceChoices()
{
    static const std::vector<VoiceChoice> all{
        {"alternate", "slt-hts and rms taking turns by topic (the courses' own)"},
        {kFestivalVoice, "Festival's HTS voice, female, American (program festival)"},
        {"slt", "flite, female, American"},
        {"rms", "flite, male, American"},
        {"awb", "flite, male, Scottish"},
        {"kal", "flite, male, American, diphones at 8 kHz"},
        {"kal16", "flite, male, American, diphones at 16 kHz"},
    };
    return all;
}

bool isVoiceName(const QString &name)
{
    for (const VoiceChoice &v : voiceChoices())
        if (name == QLatin1String(v.name))
            return true;
    return false;
}

struct Voices::Private {
    bool alternate = true;
    FestivalVoice festival;
    const FliteVoice *fliteVoice = nullptr; // none: Festival reads everything
    cst_voice *flite = nullptr;

    bool festivalReads(int group) const { return alternate ? group % 2 == 0 : flite == nullptr; }
};

Voices::Voices(const QString &name) : d(std::make_unique<Private>())
{
    d->alternate = !isVoiceName(name) || name == defaultVoice();
    d->fliteVoice = d->alternate ? &kFliteVoices[0] : fliteVoice(name);
    if (!d->fliteVoice)
        return;
    flite_init();
    d->flite = d->fliteVoice->registerVoice(nullptr);
    feat_set_float(d->flite->features, "duration_stretch", kDurationStretch);
}

Voices::~Voices()
{
    if (d->flite)
        d->fliteVoice->unregisterVoice(d->flite);
}

bool Voices::prepare(const std::vector<std::pair<QString, int>> &textsAndGroups, QString *error)
{
    QStringList festival;
    for (const auto &[text, group] : textsAndGroups)
        if (d->festivalReads(group))
            festival << plainForSpeech(text);
    return festival.isEmpty() || d->festival.prepare(festival, error);
}

std::vector<float> Voices::speak(const QString &english, int group, QString *error)
{
    if (d->festivalReads(group))
        return d->festival.speak(plainForSpeech(english), error);
    const QByteArray text = plainForSpeech(english).toUtf8();
    cst_wave *wave = flite_text_to_wave(text.constData(), d->flite);
    if (!wave)
        return {};
    std::vector<float> samples(size_t(std::max(0, cst_wave_num_samples(wave))));
    const int channels = std::max(1, cst_wave_num_channels(wave));
    samples.resize(samples.size() / size_t(channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(wave->samples[i * size_t(channels)]) / 32768.0f;
    const int rate = cst_wave_sample_rate(wave);
    delete_wave(wave);
    if (!resampleMono(samples, rate, error))
        return {};
    return samples;
}

bool probeRecording(const QString &path, RecordingInfo *info, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("recording not found: %1").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open recording %1: %2").arg(path, file.errorString());
        return false;
    }
    SF_INFO sf{};
    QString why;
    SndfileHandle handle = openSndfile(file, SFM_READ, sf, &why);
    if (!handle) {
        *error = QStringLiteral("cannot read recording %1: %2").arg(path, why);
        return false;
    }
    if (sf.frames <= 0 || sf.samplerate <= 0 || sf.channels <= 0) {
        *error = QStringLiteral("recording %1 holds no sound").arg(path);
        return false;
    }
    info->frames = sf.frames;
    info->rate = sf.samplerate;
    info->channels = sf.channels;
    return true;
}

bool readRecording(const QString &path, std::vector<float> *samples, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open recording %1: %2").arg(path, file.errorString());
        return false;
    }
    SF_INFO sf{};
    QString why;
    SndfileHandle handle = openSndfile(file, SFM_READ, sf, &why);
    if (!handle || sf.channels <= 0 || sf.samplerate <= 0) {
        *error = QStringLiteral("cannot read recording %1: %2").arg(path, why);
        return false;
    }
    samples->clear();
    samples->reserve(size_t(std::max<sf_count_t>(0, sf.frames)));
    std::vector<float> block(size_t(4096) * size_t(sf.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(handle.get(), block.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t f = 0; f < got; ++f) {
            float sum = 0;
            for (int c = 0; c < sf.channels; ++c)
                sum += block[size_t(f) * size_t(sf.channels) + size_t(c)];
            samples->push_back(sum / float(sf.channels));
        }
    }
    if (sf_error(handle.get()) != SF_ERR_NO_ERROR) {
        *error = QStringLiteral("cannot read recording %1: %2").arg(path, QString::fromUtf8(sf_strerror(handle.get())));
        return false;
    }
    if (!resampleMono(*samples, sf.samplerate, &why)) {
        *error = QStringLiteral("recording %1: %2").arg(path, why);
        return false;
    }
    return true;
}

void shapeSentence(std::vector<float> &samples)
{
    float peak = 0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(s));
    if (peak < 1e-4f) { // below -80 dBFS: nothing to hear
        samples.clear();
        return;
    }
    const float threshold = peak * kSilenceRatio;
    const auto loud = [threshold](float s) { return std::fabs(s) > threshold; };
    const int64_t first = std::find_if(samples.begin(), samples.end(), loud) - samples.begin();
    const int64_t last = samples.rend() - std::find_if(samples.rbegin(), samples.rend(), loud) - 1;

    // On either side of the sound a short edge of the source (silence where
    // the source has none) fades to nothing, the same on both sides: the
    // silence between two sentences is then the pause heard, and the lead
    // before a mark is what the learner hears before the first word.
    const int64_t loudLength = last - first + 1;
    std::vector<float> shaped(size_t(loudLength + 2 * kEdgeSamples), 0.0f);
    for (int64_t i = 0; i < int64_t(shaped.size()); ++i) {
        const int64_t from = first - kEdgeSamples + i;
        if (from >= 0 && from < int64_t(samples.size()))
            shaped[size_t(i)] = samples[size_t(from)];
    }
    for (int64_t i = 0; i < kEdgeSamples; ++i) {
        const float f = float(i) / float(kEdgeSamples);
        shaped[size_t(i)] *= f;
        shaped[shaped.size() - 1 - size_t(i)] *= f;
    }

    double energy = 0;
    for (int64_t i = kEdgeSamples; i < kEdgeSamples + loudLength; ++i)
        energy += double(shaped[size_t(i)]) * shaped[size_t(i)];
    const float rms = float(std::sqrt(energy / double(loudLength)));
    const float gain = std::min(kTargetRms / rms, kMaxPeak / peak);
    for (float &s : shaped)
        s *= gain;
    samples = std::move(shaped);
}

int64_t pauseSamples(int64_t speechSamples)
{
    // A learner needs about the sentence's own length to say it again, a bit
    // more when speaking slower than the voice, and a second to start.
    const double seconds = std::clamp(1.0 + 1.2 * double(speechSamples) / kCourseRate, 2.0, 8.0);
    return int64_t(std::lround(seconds * kCourseRate / 2)) * 2;
}

int64_t leadBefore(const std::vector<float> &shaped)
{
    constexpr size_t kFrame = size_t(kCourseRate / 100);
    std::vector<double> energy;
    for (size_t at = 0; at + kFrame <= shaped.size(); at += kFrame) {
        double sum = 0;
        for (size_t i = at; i < at + kFrame; ++i)
            sum += double(shaped[i]) * shaped[i];
        energy.push_back(sum);
    }
    if (energy.empty())
        return kLeadSamples;
    const double voice = *std::max_element(energy.begin(), energy.end()) * 1e-3;
    const int64_t voiced =
        (std::find_if(energy.begin(), energy.end(), [voice](double e) { return e > voice; }) - energy.begin())
        * int64_t(kFrame);
    return std::clamp<int64_t>(kMostBeforeVoiceSamples - voiced, 0, kLeadSamples);
}

int64_t markBeforeNextSentence(int64_t pauseStart, int64_t *pause, int64_t lead)
{
    // On a whole position unit, at least a unit into the pause; the pause
    // grows or shrinks by less than a unit so the lead stays exact.
    const int64_t wanted = std::max(pauseStart + *pause - lead, pauseStart + kUnitSamples);
    const int64_t mark = (wanted + kUnitSamples / 2) / kUnitSamples * kUnitSamples;
    *pause = mark + lead - pauseStart;
    return mark / kUnitSamples;
}

bool Mp3Writer::open(QIODevice &device, QString *error)
{
    m_device = &device;
    SF_INFO info{};
    info.samplerate = kCourseRate;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    QString why;
    m_file = openSndfile(device, SFM_WRITE, info, &why);
    if (!m_file) {
        *error = QStringLiteral("cannot start the MP3 encoder: %1").arg(why);
        return false;
    }
    // Constant bit rate: every frame has the same size, which is the easiest
    // kind of file to seek in exactly. 0.8 gives 40 kbit/s at 16 kHz, clear
    // speech at about 18 MB an hour.
    int mode = SF_BITRATE_MODE_CONSTANT;
    double level = 0.8;
    sf_command(m_file.get(), SFC_SET_BITRATE_MODE, &mode, sizeof mode);
    sf_command(m_file.get(), SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
    if (sf_command(m_file.get(), SFC_GET_BITRATE_MODE, nullptr, 0) != SF_BITRATE_MODE_CONSTANT) {
        *error = QStringLiteral("the MP3 encoder refused constant bit rate");
        return false;
    }
    m_written = 0;
    return true;
}

bool Mp3Writer::write(const float *samples, int64_t count, QString *error)
{
    const sf_count_t done = sf_writef_float(m_file.get(), samples, count);
    if (const QString why = sndfileWriteError(*m_device); !why.isEmpty()) {
        *error = QStringLiteral("cannot write the MP3 file: %1").arg(why);
        return false;
    }
    if (done != count) {
        *error = QStringLiteral("cannot write the MP3 file: %1").arg(QString::fromUtf8(sf_strerror(m_file.get())));
        return false;
    }
    m_written += count;
    return true;
}

bool Mp3Writer::writeSilence(int64_t count, QString *error)
{
    static const std::vector<float> zeros(4096, 0.0f);
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, int64_t(zeros.size()));
        if (!write(zeros.data(), n, error))
            return false;
        count -= n;
    }
    return true;
}

bool Mp3Writer::finish(QString *error)
{
    // Closing flushes the encoder and goes back to fill in the Xing/Info frame
    // with the LAME tag that tells a decoder how many samples to drop.
    m_file.reset();
    // A full disk shows first here, in the buffered tail or the header, and
    // would otherwise be reported as a missing header.
    if (auto *file = qobject_cast<QFileDevice *>(m_device);
        file && !file->flush() && sndfileWriteError(*m_device).isEmpty()) {
        *error = QStringLiteral("cannot write the MP3 file: %1").arg(file->errorString());
        return false;
    }
    if (const QString why = sndfileWriteError(*m_device); !why.isEmpty()) {
        *error = QStringLiteral("cannot write the MP3 file: %1").arg(why);
        return false;
    }
    if (!m_device->seek(0)) {
        *error = QStringLiteral("cannot read back the MP3 file: %1").arg(m_device->errorString());
        return false;
    }
    const std::optional<GaplessInfo> gapless = readGaplessInfo(m_device->read(8192));
    if (!gapless) {
        // Without the tag a decoder keeps the encoder's delay (about 70 ms at
        // 16 kHz) and every mark would lie that much early.
        *error = QStringLiteral("the MP3 encoder wrote no gapless (LAME/Info) header");
        return false;
    }
    m_gapless = *gapless;
    return true;
}

bool writeSilentWav(QIODevice &device, double seconds, int rate, QString *error)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    QString why;
    SndfileHandle file = openSndfile(device, SFM_WRITE, info, &why);
    if (!file) {
        *error = QStringLiteral("cannot write the WAV file: %1").arg(why);
        return false;
    }
    const auto frames = sf_count_t(std::llround(seconds * rate));
    const std::vector<short> zeros(size_t(frames), 0);
    if (sf_writef_short(file.get(), zeros.data(), frames) != frames) {
        *error = QStringLiteral("cannot write the WAV file: %1").arg(QString::fromUtf8(sf_strerror(file.get())));
        return false;
    }
    return true;
}

} // namespace orvalen::course
