// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace orvalen {

// Held for the program's lifetime: a lock file named after the executable in
// the per-user runtime folder. A lock left by a crashed copy is taken over.
class SingleInstance {
public:
    // lockFolder empty: the per-user runtime folder.
    explicit SingleInstance(const QString &appName, const QString &lockFolder = {});

    // True when no other running copy holds the lock; this object then holds it.
    bool acquire();

    QString lockPath() const { return m_path; }

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace orvalen
