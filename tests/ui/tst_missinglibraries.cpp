// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The work that needs a library the trainer opens on first use, when that
// library cannot be opened: the import's recogniser and the export's
// packages fail with a message that names the library, and never reach a
// call into it (which would end the program).
#include "export/anki/ankipackage.h"
#include "export/teacherpack.h"
#include "import/speechrecognizer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

const char kMissing[] = "libgone.so.9: cannot open shared object file: No such file or directory (install libgone9)";

} // namespace

// Stands in for the trainer's loader (src/main/startup_lazylibraries.cpp):
// every library it opens on first use is missing.
extern "C" const char *orvalen_lazy_library_missing(int)
{
    return kMissing;
}

class TestMissingLibraries : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recognizerReportsTheLibrary();
    void packagesReportTheLibrary();
};

void TestMissingLibraries::recognizerReportsTheLibrary()
{
    orvalen::import::SpeechRecognizer recognizer;
    QVERIFY(!recognizer.isOk());
    QCOMPARE(recognizer.error(), QStringLiteral("speech recognition library missing: %1").arg(QLatin1String(kMissing)));
    const std::vector<float> second(16000, 0.1f);
    QVERIFY(recognizer.recognize(second.data(), second.size()).empty());
}

void TestMissingLibraries::packagesReportTheLibrary()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("takes"));
    QVERIFY(QDir().mkpath(folder));
    QFile page(folder + QStringLiteral("/index.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write("<p>take</p>");
    page.close();

    QString error;
    const QString zipPath = dir.filePath(QStringLiteral("takes.zip"));
    QVERIFY(!orvalen::exporting::zipFolder(folder, zipPath, nullptr, &error));
    QCOMPARE(error, zipPath + QStringLiteral(": ") + QLatin1String(kMissing));
    QVERIFY(!QFile::exists(zipPath));

    orvalen::exporting::AnkiDeck deck;
    deck.name = QStringLiteral("900句");
    deck.notes.append({QStringLiteral("900/1"), QStringLiteral("Hello."), QStringLiteral("你好。"), {}, {}, {}});
    const QString apkg = dir.filePath(QStringLiteral("900.apkg"));
    const orvalen::exporting::AnkiWriteResult result = orvalen::exporting::writeAnkiPackage(deck, apkg);
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    QCOMPARE(result.error, QStringLiteral("cannot write the package: %1").arg(QLatin1String(kMissing)));
    QVERIFY(!QFile::exists(apkg));
}

QTEST_GUILESS_MAIN(TestMissingLibraries)
#include "tst_missinglibraries.moc"
