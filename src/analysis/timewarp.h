// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "analysis/frames.h"

#include <vector>

namespace orvalen {

// Dynamic time warping of a take's frames onto a model's, over MFCC
// distances. The path is kept to a band around the straight line from start
// to start and end to end (a quarter of the longer signal, at least a second
// each side), so a long take costs a band, not the whole square. Inside the
// band there is no slope limit: a pause held in the take must be able to sit
// on a single model frame.
//
// Returns, for every take frame, the model frame it lines up with (the mean
// where the path holds it against several); empty when either has no frames.
std::vector<double> warpTakeOntoModel(const FrameAnalysis &take, const FrameAnalysis &model);

} // namespace orvalen
