// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The export dialog: it exports what is chosen on a worker with a progress
// bar, says in Chinese what it refused, and a cancel leaves nothing.
#include "exportfixture.h"

#include "app/appcontext.h"
#include "learnertake.h"
#include "testpaths.h"
#include "ui/practice/exportdialog.h"

#include <QAbstractSpinBox>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <zip.h>

using namespace orvalen;
using namespace orvalen::exporting;

namespace {

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

ExportDialog::Sources fixture()
{
    ExportDialog::Sources sources;
    sources.materials = {test::smallCourse()};
    sources.materials << notebookOf(sources.materials);
    sources.current = 0;
    sources.searchText = QStringLiteral("you");
    return sources;
}

} // namespace

class TestExportDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void exportsTheSearchResult()
    {
        QTemporaryDir dir;
        ExportDialog dialog(fixture());
        dialog.setScope(ExportScope::Search);
        dialog.setFormat(ExportFormat::Html);
        const QString out = dir.filePath(QStringLiteral("found.html"));
        dialog.setOutput(out);
        QSignalSpy finished(&dialog.job(), &ExportJob::finished);
        QVERIFY(dialog.startExport());
        QVERIFY(finished.wait(30000));
        QVERIFY2(dialog.statusText().startsWith(QStringLiteral("已导出")), qPrintable(dialog.statusText()));
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QVERIFY(html.contains(QStringLiteral("How are you?")) && html.contains(QStringLiteral("See you tomorrow.")));
        QVERIFY(!html.contains(QStringLiteral("Good morning")));
    }

    // Refused before any work, in Chinese, and nothing written.
    void refusesInChinese_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("format");
        QTest::addRow("no such folder") << "missing/a.pdf" << int(ExportFormat::Pdf);
        QTest::addRow("wrong suffix") << "a.doc" << int(ExportFormat::Srt);
    }
    void refusesInChinese()
    {
        QFETCH(QString, out);
        QFETCH(int, format);
        QTemporaryDir dir;
        ExportDialog dialog(fixture());
        dialog.setFormat(ExportFormat(format));
        dialog.setOutput(dir.filePath(out));
        QVERIFY(!dialog.startExport());
        QVERIFY(!dialog.isExporting());
        QVERIFY(dialog.statusText().contains(QRegularExpression(QStringLiteral("\\p{Han}"))));
        QVERIFY(entriesOf(dir.path()).isEmpty());
    }

    // Every control says what it is to a screen reader.
    void controlsHaveNames()
    {
        ExportDialog dialog(fixture());
        for (QWidget *w : dialog.findChildren<QWidget *>())
            // A spin box's own line edit is named by the box.
            if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }

    // The takes are read on the worker from the learner database: a row's
    // take goes to the teacher beside its clip.
    void takesGoToTheTeacher()
    {
        AppContext app;
        app.AppDir = test::programDir();
        ExportDialog::Sources sources;
        sources.materials = loadBuiltInMaterials(app);
        sources.current = 0;
        QVERIFY(!sources.materials.isEmpty() && sources.materials[0].sentences.size() >= 6);
        const PracticeSentence &sixth = sources.materials[0].sentences[5];
        QTemporaryDir learner;
        {
            TakeAudio take;
            take.sampleRate = 16000;
            take.samples.assign(4000, 1000);
            const test::LearnerTake kept =
                test::addLearnerTake(learner.path(), sixth.key(), 6, take, QStringLiteral("t.flac"));
            QVERIFY2(kept.error.isEmpty(), qPrintable(kept.error));
            sources.takes = ExportJob::TakesSource{kept.database, kept.folder};
        }
        QTemporaryDir dir;
        ExportDialog dialog(std::move(sources));
        dialog.setScope(ExportScope::Rows);
        dialog.findChildren<QSpinBox *>().at(0)->setValue(5);
        dialog.findChildren<QSpinBox *>().at(1)->setValue(6);
        dialog.setFormat(ExportFormat::Takes);
        const QString out = dir.filePath(QStringLiteral("lesson.zip"));
        dialog.setOutput(out);
        QSignalSpy finished(&dialog.job(), &ExportJob::finished);
        QVERIFY(dialog.startExport());
        QVERIFY(finished.wait(60000));
        QVERIFY2(finished.first().first().value<ExportOutcome>().ok, qPrintable(dialog.statusText()));
        int code = 0;
        zip_t *archive = zip_open(QFile::encodeName(out).constData(), ZIP_RDONLY, &code);
        QVERIFY(archive);
        QStringList names;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
            names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
        zip_discard(archive);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("clips/0001-model.mp3"), QStringLiteral("clips/0002-model.mp3"),
                                     QStringLiteral("index.html"), QStringLiteral("takes/0002-take1.flac")}));
    }

    // Cancelled while the clips are rendered, the teacher's folder is not
    // there and nothing else is; the progress bar had moved.
    void cancelLeavesNothing()
    {
        AppContext app;
        app.AppDir = test::programDir();
        ExportDialog::Sources sources;
        sources.materials = loadBuiltInMaterials(app);
        sources.current = 0;
        QVERIFY(sources.materials.size() >= 1 && sources.materials[0].sentences.size() >= 40);
        QTemporaryDir dir;
        ExportDialog dialog(std::move(sources));
        dialog.setScope(ExportScope::Material);
        dialog.setFormat(ExportFormat::Takes);
        dialog.setOutput(dir.filePath(QStringLiteral("lesson")));
        QSignalSpy progressed(&dialog.job(), &ExportJob::progressed);
        QSignalSpy finished(&dialog.job(), &ExportJob::finished);
        QVERIFY(dialog.startExport());
        QVERIFY(progressed.wait(60000));
        QTRY_VERIFY(dialog.findChild<QProgressBar *>()->value() > 0);
        dialog.reject(); // Esc or 取消 while it runs cancels
        QVERIFY(finished.wait(60000));
        const auto outcome = finished.first().first().value<ExportOutcome>();
        QVERIFY(outcome.cancelled);
        QVERIFY(dialog.statusText().contains(QStringLiteral("取消")));
        QCOMPARE(entriesOf(dir.path()), QStringList{});
    }
};

QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
