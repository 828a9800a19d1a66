// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/pausedetector.h"
#include "sentencealigner.h"

#include <QString>

#include <atomic>
#include <functional>
#include <vector>

namespace orvalen::import {

struct RecognitionResult {
    std::vector<HeardSegment> segments;
    QString error;
    bool cancelled = false;
};

// Hears every stretch of speech, expecting the words of `sentences` (see
// textLanguageModel), on as many threads as the machine has cores, each
// with its own recogniser. `progress` gets the fraction done, from the
// calling thread only.
RecognitionResult recognizeSegments(const std::vector<float> &samples, const std::vector<Span> &spans,
                                    const std::vector<QStringList> &sentences, const std::atomic<bool> &cancel,
                                    const std::function<void(double)> &progress = {});

} // namespace orvalen::import
