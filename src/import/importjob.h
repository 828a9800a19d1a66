// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysisaudio.h"
#include "importitem.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvalen::import {

struct ImportRequest {
    QString audioPath;
    QString textPath; // empty: sentences from the pauses alone
    // The library's audio folder when the course is to keep a copy of the
    // audio: the import makes the copy there (ImportOutcome::stagedCopy).
    QString copyInto = {};
};

struct ImportOutcome {
    ImportItems items;
    std::int64_t audioUnits = 0;
    // Set when the audio ends before its header says it does: the import
    // goes on with what is there, and the learner is told where it ends.
    AudioCutOff cutOff;
    std::vector<float> peaks;     // the loudest sample of each position unit, for drawing the waveform
    QString encoding;             // of the text, as taken ("UTF-8", "GB18030", ...)
    QString textFormat;           // "SRT subtitles", ...
    QString textFormatForLearner; // "SRT 字幕", ...
    QString stagedCopy;           // the copy asked for by copyInto, for NewCourse::stagedCopy
    QString error;                // names the file (and line); empty on success
    bool cancelled = false;
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// What the import is doing, from 0 to 100 over all its stages.
using ImportProgress = std::function<void(int percent)>;

// Says where a cut-off file's sound ends and where its header says it does.
QString cutOffMessage(const QString &audioPath, const AudioCutOff &cutOff);

// Reads the text, decodes the audio, finds the pauses and, with a text,
// places every sentence; then copies the audio when asked. Long: run it on
// a worker. `cancel` is looked at
// often; a cancelled import returns with `cancelled` set and nothing else.
ImportOutcome runImport(const ImportRequest &request, const std::atomic<bool> &cancel,
                        const ImportProgress &progress = {});

} // namespace orvalen::import
