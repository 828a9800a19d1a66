// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class QLockFile;

namespace orvalen {

// Where an unsaved recording stands, written beside it after every change so
// the next start can rebuild it: the audio before the running take, plus the
// take inserted at its frame.
struct TakeState {
    QString target;   // the file the recording is to be saved to
    QString basePath; // the audio without the running take; empty for none
    int sampleRate = 0;
    int channels = 0;
    int format = 0;   // libsndfile format of the recording
    QString takePath; // the running take (raw 16-bit PCM), empty when none
    std::int64_t insertFrame = 0;
    QDateTime updated;
};

// One folder per open recording with an unsaved take, holding session.json
// (the TakeState), the take being recorded, the work files with the finished
// takes, and a lock held by the live program. A folder whose lock has no live
// owner was left by a program that ended without saving: it can be adopted.
class RecoverySession {
public:
    ~RecoverySession(); // lets go of the lock, keeps the files

    static std::unique_ptr<RecoverySession> create(const QString &root, QString *error);
    // Takes over a folder whose owner is gone; nothing if it is still owned.
    static std::unique_ptr<RecoverySession> adopt(const QString &folder, QString *error);
    // Folders left by programs that ended without saving, newest first.
    // Leftovers without a readable state are removed on the way when they
    // hold no sound; with sound they are never deleted but set aside under a
    // name that is not offered again, and their new places go to `setAside`.
    static QStringList orphaned(const QString &root, QStringList *setAside = nullptr);
    static std::optional<TakeState> load(const QString &folder);

    const QString &folder() const { return m_folder; }
    // A fresh file name in the folder, for the next take or work file.
    QString newFile(const QString &suffix);
    bool store(QString *error); // replaces session.json in one step
    void discard();             // removes the folder with everything in it

    TakeState state;

private:
    RecoverySession(QString folder, std::unique_ptr<QLockFile> lock);

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    int m_counter = 0;
};

} // namespace orvalen
