// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QIODevice>
#include <QString>

#include <sndfile.h>

#include <memory>

namespace orvalen::course {

// libsndfile over a Qt device, so file names are Unicode on every platform and
// the output can be a temporary file the caller renames into place.
struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// Opens `device` (already open in the matching mode) through libsndfile. The
// device must outlive the handle. On failure returns null and sets `error`.
SndfileHandle openSndfile(QIODevice &device, int mode, SF_INFO &info, QString *error);

// The first write to `device` through libsndfile that failed, as the device
// described it ("No space left on device"), or empty. libsndfile's encoders
// do not all pass a failed write on, so its callers ask here.
QString sndfileWriteError(const QIODevice &device);

} // namespace orvalen::course
