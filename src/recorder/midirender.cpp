// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/midirender.h"

#include "recorder/wavefile.h"

#include <fluidsynth.h>

#include <QFile>
#include <QFileInfo>

#include <array>
#include <memory>

namespace orvalen {

namespace {

constexpr int kRenderRate = 44100;
constexpr int kBlockFrames = 1024;
// Lets the last notes ring out after the final event.
constexpr int kTailFrames = kRenderRate;
// A file that would play for longer than this is cut there (a runaway loop).
constexpr long long kMaxFrames = 3LL * 3600 * kRenderRate;

struct SettingsDel {
    void operator()(fluid_settings_t *s) const { delete_fluid_settings(s); }
};
struct SynthDel {
    void operator()(fluid_synth_t *s) const { delete_fluid_synth(s); }
};
struct PlayerDel {
    void operator()(fluid_player_t *p) const { delete_fluid_player(p); }
};

void quietFluid()
{
    // FluidSynth reports to stderr by default; the learner sees our message instead.
    static const bool once = [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
        return true;
    }();
    (void)once;
}

} // namespace

QStringList defaultSoundFonts()
{
    return {
        QStringLiteral("/usr/share/sounds/sf2/TimGM6mb.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/default-GM.sf2"),
        QStringLiteral("/usr/share/sounds/sf2/FluidR3_GM.sf2"),
        QStringLiteral("/usr/share/sounds/sf3/default-GM.sf3"),
    };
}

bool renderMidiToWave(const QString &midiPath, const QStringList &soundFonts, const QString &wavePath, QString *error)
{
    quietFluid();
    const QByteArray midi = QFile::encodeName(midiPath);
    if (!QFileInfo(midiPath).isFile() || !fluid_is_midifile(midi.constData())) {
        *error = QStringLiteral("这不是 MIDI 文件，或文件已损坏。");
        return false;
    }

    std::unique_ptr<fluid_settings_t, SettingsDel> settings(new_fluid_settings());
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kRenderRate);
    // Time is counted in rendered samples, so the render runs as fast as it can.
    fluid_settings_setstr(settings.get(), "player.timing-source", "sample");
    fluid_settings_setint(settings.get(), "synth.lock-memory", 0);
    std::unique_ptr<fluid_synth_t, SynthDel> synth(new_fluid_synth(settings.get()));
    if (!synth) {
        *error = QStringLiteral("无法启动 MIDI 合成器。");
        return false;
    }
    bool loaded = false;
    for (const QString &sf : soundFonts) {
        if (!QFileInfo(sf).isFile())
            continue;
        if (fluid_synth_sfload(synth.get(), QFile::encodeName(sf).constData(), 1) != FLUID_FAILED) {
            loaded = true;
            break;
        }
    }
    if (!loaded) {
        *error = QStringLiteral("没有找到 MIDI 音色库（SoundFont），无法播放 MIDI 文件。"
                                "请安装一个 General MIDI 音色库，例如 timgm6mb-soundfont。");
        return false;
    }

    // The player must go before the synth it drives.
    std::unique_ptr<fluid_player_t, PlayerDel> player(new_fluid_player(synth.get()));
    if (!player || fluid_player_add(player.get(), midi.constData()) != FLUID_OK
        || fluid_player_play(player.get()) != FLUID_OK) {
        *error = QStringLiteral("无法读取这个 MIDI 文件。");
        return false;
    }

    WaveWriter out;
    if (!out.open(wavePath, kRenderRate, 2, error))
        return false;
    std::array<std::int16_t, kBlockFrames * 2> block{};
    long long frames = 0;
    int tail = kTailFrames;
    while (tail > 0 && frames < kMaxFrames) {
        // The player stays busy a while after its last event; the file's
        // own end is its last tick.
        const int total = fluid_player_get_total_ticks(player.get());
        if (fluid_player_get_status(player.get()) != FLUID_PLAYER_PLAYING
            || (total > 0 && fluid_player_get_current_tick(player.get()) >= total))
            tail -= kBlockFrames;
        if (fluid_synth_write_s16(synth.get(), kBlockFrames, block.data(), 0, 2, block.data(), 1, 2) != FLUID_OK
            || !out.write(block.data(), kBlockFrames)) {
            *error = QStringLiteral("MIDI 合成时出错（磁盘可能已满）。");
            return false;
        }
        frames += kBlockFrames;
    }
    fluid_player_stop(player.get());
    if (!out.close()) {
        *error = QStringLiteral("MIDI 合成时出错（磁盘可能已满）。");
        return false;
    }
    return true;
}

} // namespace orvalen
