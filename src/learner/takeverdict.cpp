// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/takeverdict.h"

#include "analysis/frames.h"
#include "analysis/speech.h"
#include "learner/takerecorder.h"

namespace orvalen {

TakeRefusal refusalOnEnd(bool microphoneFailed, double ranSeconds, double recordedSeconds)
{
    // The 1e-9 slack keeps a take of exactly 0.2 s from falling just short through rounding.
    const double minimum = TakeRecorder::kMinTakeSeconds - 1e-9;
    // Enough audio is kept even when the microphone then failed. This function never returns
    // NoSpeech.
    if (recordedSeconds >= minimum)
        return TakeRefusal::None;
    if (microphoneFailed)
        return TakeRefusal::MicrophoneFailed;
    if (ranSeconds < minimum)
        return TakeRefusal::TooShort;
    // The run was long enough but too little was recorded: 3 s run with 0 s recorded is NoSound,
    // and 3 s run with 0.1 s recorded is TooShort.
    return recordedSeconds <= 0.0 ? TakeRefusal::NoSound : TakeRefusal::TooShort;
}

QString refusalMessage(TakeRefusal refusal)
{
    switch (refusal) {
    case TakeRefusal::None:
        return {};
    case TakeRefusal::MicrophoneFailed:
        return QStringLiteral("麦克风出错，没有录下声音。");
    case TakeRefusal::NoSound:
        return QStringLiteral("麦克风没有送来任何声音，请检查麦克风。");
    case TakeRefusal::TooShort:
        return QStringLiteral("录音太短（不到 0.2 秒），没有保存。");
    case TakeRefusal::NoSpeech:
        return QStringLiteral("这遍录音里没有听到说话声，没有保存。请对着麦克风说，或换一个麦克风。");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

bool takeHasSpeech(const TakeAudio &take)
{
    // An empty or malformed take holds no speech, and the analysis is not run.
    if (take.sampleRate <= 0 || take.channels <= 0 || take.samples.empty())
        return false;
    MonoSignal signal;
    signal.sampleRate = take.sampleRate;
    signal.samples.reserve(std::size_t(take.frames()));
    for (std::int64_t f = 0; f < take.frames(); ++f) {
        float sum = 0.0f;
        // Channels are averaged after scaling to -1..1: a stereo frame of 16384 and -16384 becomes
        // 0.
        for (int c = 0; c < take.channels; ++c)
            sum += float(take.samples[std::size_t(f * take.channels + c)]) / 32768.0f;
        signal.samples.push_back(sum / float(take.channels));
    }
    return findSpeech(analyseFrames(signal)).hasSpeech();
}

} // namespace orvalen
