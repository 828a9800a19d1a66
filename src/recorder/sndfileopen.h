// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#ifdef _WIN32
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <windows.h>
#endif
#include <sndfile.h>

#include <QFile>
#include <QString>

namespace orvalen {

// libsndfile wants a path in the platform's own encoding; file names with
// Chinese characters need the wide form on Windows.
inline SNDFILE *openSoundFile(const QString &path, int mode, SF_INFO *info)
{
#ifdef _WIN32
    return sf_wchar_open(reinterpret_cast<LPCWSTR>(path.utf16()), mode, info);
#else
    return sf_open(QFile::encodeName(path).constData(), mode, info);
#endif
}

} // namespace orvalen
