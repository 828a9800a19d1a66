// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The package writer on 900 notes, each with a 30 KB clip and every tenth
// with a take (the size of the 900 course's clips): the time to write the
// package (median of 5 runs), its size, and how often the progress moved.
// The clips' rendering is not in it: that is the export's. Goal: under 5 s,
// a small part of the whole course's export.
//
// Usage: bench_ankiwriter [notes]
#include "export/anki/ankipackage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

using namespace orvalen::exporting;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int notes = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 900;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // Random bytes, as compressed audio is: nothing for the zip to squeeze.
    QRandomGenerator random(27);
    AnkiDeck deck;
    deck.name = QStringLiteral("900句");
    for (int i = 1; i <= notes; ++i) {
        const auto clip = [&](const QString &name) {
            QByteArray bytes(30 * 1024, '\0');
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString path = dir.filePath(name);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                qFatal("cannot write the clips");
            deck.media.append({name, path});
            return name;
        };
        AnkiNote note;
        note.guidSource = QStringLiteral("900/%1").arg(i);
        note.english = QStringLiteral("Sentence number %1 & a few more words <here>.").arg(i);
        note.chinese = QStringLiteral("第%1句，还有几个字。").arg(i);
        note.note = i % 3 == 0 ? QStringLiteral("A usage note\non two lines.") : QString();
        note.audio = clip(QStringLiteral("900-%1.mp3").arg(i));
        if (i % 10 == 0)
            note.take = clip(QStringLiteral("900-%1 take.mp3").arg(i));
        deck.notes.append(note);
    }

    QList<qint64> times;
    int progressCalls = 0;
    qint64 size = 0;
    for (int run = 0; run < 5; ++run) {
        const QString path = dir.filePath(QStringLiteral("deck.apkg"));
        QFile::remove(path);
        progressCalls = 0;
        QElapsedTimer timer;
        timer.start();
        const AnkiWriteResult result = writeAnkiPackage(deck, path, [&](int, int) { ++progressCalls; });
        times.append(timer.elapsed());
        if (!result.ok) {
            out << "failed: " << result.error << Qt::endl;
            return 1;
        }
        size = QFileInfo(path).size();
    }
    std::sort(times.begin(), times.end());
    out << notes << " notes, " << deck.media.size() << " clips: " << times[times.size() / 2] << " ms median ("
        << times.first() << "-" << times.last() << "), " << size / 1024 << " KiB, " << progressCalls
        << " progress steps" << Qt::endl;
    return 0;
}
