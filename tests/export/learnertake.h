// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// A learner's data folder holding one take of a sentence, as the trainer
// keeps it: the take's file in the takes folder and its row in learner.db.
#include "learner/learnerdb.h"
#include "learner/takefile.h"
#include "learner/takestore.h"
#include "material/sentencekey.h"

#include <QDateTime>
#include <QDir>

namespace orvalen::test {

struct LearnerTake {
    QString database; // learner.db
    QString folder;   // the takes
    QString error;    // empty when the take was kept
};

inline LearnerTake addLearnerTake(const QString &learnerFolder, const SentenceKey &key, int row, const TakeAudio &take,
                                  const QString &fileName)
{
    LearnerDb db(learnerFolder);
    db.open();
    if (!db.isOpen() || db.isReadOnly())
        return {{}, {}, QStringLiteral("learner.db cannot be written")};
    TakeStore store(db.database(), QDir(learnerFolder).filePath(QStringLiteral("takes")));
    if (!QDir().mkpath(store.folder()))
        return {{}, {}, QStringLiteral("no takes folder")};
    LearnerTake out{db.path(), store.folder(), {}};
    const QString path = QDir(store.folder()).filePath(fileName);
    if (!writeTakeFile(path, take, &out.error) && out.error.isEmpty())
        out.error = QStringLiteral("the take's file was not written");
    else if (out.error.isEmpty()
             && !store.add(key, row, path, take.lengthMs(), QDateTime::currentDateTime(), &out.error)
             && out.error.isEmpty())
        out.error = QStringLiteral("the take was not listed");
    return out;
}

} // namespace orvalen::test
