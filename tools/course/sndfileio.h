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

} // namespace orvalen::course
