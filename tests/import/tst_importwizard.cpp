// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The boundary editor driven from the keyboard (flagged sentence first,
// nudges, split, merge, undo, the 2 s plays) and the import wizard from the
// files to the course it hands over, and its Cancel.

#include "importfixture.h"
#include "scripteddialogs.h"

#include "ui/practice/boundaryeditor.h"
#include "ui/practice/flagtext.h"
#include "ui/practice/importwizard.h"
#include "ui/practice/waveformview.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QUndoStack>

#include <cerrno>
#include <cstring>

using namespace orvalen::import;
using orvalen::ui::BoundaryEditor;
using orvalen::ui::ImportWizard;

namespace {

std::vector<LibrarySentence> threeSentences()
{
    // The fields are, in order: row, start, end, English, Chinese, marked, flag. Neighbours share
    // their boundaries at 300 and 600, and only the middle sentence carries a flag text, which the
    // editor tests below rely on.
    return {{1, 0, 300, "One two three.", "", false, ""},
            {2, 300, 600, "Four five six.", "", false, "speech at the boundary"},
            {3, 600, 900, "Seven.", "", false, ""}};
}

} // namespace

// One fixture, made in initTestCase, serves every test. Each test builds its own editor or wizard
// and its own ScriptedDialogs, so no widget state passes from one test to the next.
class TestImportWizard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The spoken fixture takes seconds to make: once for every test.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The fixture's files are written under m_dir, which lives as long as the test object, so
        // every later test can read them.
        m_fixture = orvalen::test::makeImportFixture(m_dir.path());
        QVERIFY2(m_fixture.ok, qPrintable(m_fixture.error));
    }

    void editorFromTheKeyboard()
    {
        BoundaryEditor editor;
        editor.setCourse(threeSentences(), 1000, std::vector<float>(1000, 0.5f));
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // Row 1 is the only sentence with a flag text, and the editor opens on it rather than on
        // row 0.
        QCOMPARE(editor.currentRow(), 1); // the flagged one first
        auto *wave = editor.findChild<orvalen::ui::WaveformView *>();
        QVERIFY(wave);
        wave->setFocus();
        // Right moves the current sentence's end by 1 (600 to 601, as redoTakesBothKeys shows),
        // and Shift+Right moves it by 10 more, to 611. The next sentence's start follows because
        // the two share the boundary.
        QTest::keyClick(wave, Qt::Key_Right);
        QTest::keyClick(wave, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(editor.sentences()[1].end, 611);
        QCOMPARE(editor.sentences()[2].start, 611);
        // Each nudge is its own undo step, so one undo takes back only the Shift step and leaves
        // 601.
        editor.undoStack()->undo();
        QCOMPARE(editor.sentences()[1].end, 601);

        // Ctrl+Left and Ctrl+Right ask for 200 units on either side of the boundary at 601: the
        // first play runs from 401 to 601, and the second ends at 801.
        QSignalSpy play(&editor, &BoundaryEditor::playRequested);
        QTest::keyClick(wave, Qt::Key_Left, Qt::ControlModifier);
        QTest::keyClick(wave, Qt::Key_Right, Qt::ControlModifier);
        QCOMPARE(play.size(), 2);
        QCOMPARE(play[0][0].value<std::int64_t>(), 401);
        QCOMPARE(play[0][1].value<std::int64_t>(), 601);
        QCOMPARE(play[1][1].value<std::int64_t>(), 801);

        // Split makes four sentences and merge rejoins them. The merged English must equal the
        // unsplit text, so no word may be lost or doubled at the cut.
        QTest::keyClick(wave, Qt::Key_K, Qt::ControlModifier); // split
        QCOMPARE(editor.sentences().size(), size_t(4));
        QTest::keyClick(wave, Qt::Key_J, Qt::ControlModifier); // merge
        QCOMPARE(editor.sentences().size(), size_t(3));
        QCOMPARE(editor.sentences()[1].english, QStringLiteral("Four five six."));
        // setTexts changes the current sentence's English and Chinese together and reports
        // success.
        QVERIFY(editor.setTexts(QStringLiteral("Four, five, six."), QStringLiteral("四五六。")));
        QCOMPARE(editor.sentences()[1].chinese, QStringLiteral("四五六。"));
        // Unwinding the whole stack undoes the text edit, the merge, the split and the first
        // nudge, and must restore every start, end and English exactly.
        while (editor.undoStack()->canUndo())
            editor.undoStack()->undo();
        const auto original = threeSentences();
        for (size_t i = 0; i < original.size(); ++i) {
            QCOMPARE(editor.sentences()[i].start, original[i].start);
            QCOMPARE(editor.sentences()[i].end, original[i].end);
            QCOMPARE(editor.sentences()[i].english, original[i].english);
        }
    }

    // The flagged rows carry their reason in Chinese: every row is of one
    // height and holds its own text, descenders included.
    void editorRowsAreEven()
    {
        BoundaryEditor editor;
        editor.setCourse(threeSentences(), 1000, std::vector<float>(1000, 0.5f));
        editor.show();
        auto *list = editor.findChild<QListWidget *>();
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        // Row 0 sets the height that every other row must match, the flagged row included.
        const int height = list->visualItemRect(list->item(0)).height();
        for (int row = 0; row < list->count(); ++row) {
            QCOMPARE(list->visualItemRect(list->item(row)).height(), height);
            // Each item's text is laid out unwrapped as a single line in the list's font. That
            // line's height is what the text needs, and the row must be at least that tall.
            QTextLayout layout(list->item(row)->text(), list->font());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            QVERIFY2(line.height() <= height, qPrintable(list->item(row)->text()));
        }
    }

    // Redo answers to both keys learners know.
    void redoTakesBothKeys_data()
    {
        // Both rows run the same body with a different redo sequence.
        QTest::addColumn<QKeySequence>("redo");
        QTest::addRow("Ctrl+Y") << QKeySequence(Qt::CTRL | Qt::Key_Y);
        QTest::addRow("Ctrl+Shift+Z") << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    }
    void redoTakesBothKeys()
    {
        QFETCH(QKeySequence, redo);
        BoundaryEditor editor;
        editor.setCourse(threeSentences(), 1000, std::vector<float>(1000, 0.5f));
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        auto *wave = editor.findChild<orvalen::ui::WaveformView *>();
        wave->setFocus();
        // One Right moves the end from 600 to 601 and Ctrl+Z puts it back. The redo sequence under
        // test must then bring back 601.
        QTest::keyClick(wave, Qt::Key_Right);
        QCOMPARE(editor.sentences()[1].end, 601);
        QTest::keyClick(wave, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.sentences()[1].end, 600);
        QTest::keySequence(wave, redo);
        QCOMPARE(editor.sentences()[1].end, 601);
    }

    void wizardImportsAndHandsOver()
    {
        const orvalen::test::ImportFixture &fixture = m_fixture;
        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        QSignalSpy accepted(&wizard, &ImportWizard::courseAccepted);
        wizard.show();
        QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled()); // no files yet
        // With no text path, the sentences come from the audio alone, so the table has one row per
        // spoken sentence of the fixture. "Pauses" becomes the course name.
        wizard.setFiles(fixture.audioPath, QString(), QStringLiteral("Pauses"));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(ImportWizard::ProgressPage));
        // The import runs while the wizard stays open, and Commit enables only once it is done,
        // here within 60 s.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.button(QWizard::CommitButton)->isEnabled(), 60000);
        // Commit leads to the table page, and the next Next leads to the editor, which holds the
        // same sentences.
        wizard.next();
        auto *table = wizard.findChild<QTableWidget *>();
        QCOMPARE(table->rowCount(), int(fixture.spoken.size()));
        wizard.next();
        QCOMPARE(wizard.currentId(), int(ImportWizard::EditorPage));
        QCOMPARE(wizard.editor()->sentences().size(), fixture.spoken.size());
        // Accepting emits courseAccepted once with the NewCourse. Without the copy option,
        // copyAudio stays false.
        wizard.accept();
        QCOMPARE(accepted.size(), 1);
        const auto course = accepted[0][0].value<NewCourse>();
        QCOMPARE(course.name, QStringLiteral("Pauses"));
        QCOMPARE(course.sentences.size(), fixture.spoken.size());
        QVERIFY(!course.copyAudio);
    }

    // Keeping a copy: the import's worker makes it in the library's folder
    // and hands it over with the course; a wizard closed without adding the
    // course leaves no copy.
    void wizardCopiesOnItsWorker_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addRow("finished") << true;
        QTest::addRow("closed on the last page") << false;
    }

    void wizardCopiesOnItsWorker()
    {
        QFETCH(bool, accept);
        QTemporaryDir library;
        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        // setCopyFolder names the library folder that the copy is written into.
        wizard.setCopyFolder(library.path());
        QSignalSpy accepted(&wizard, &ImportWizard::courseAccepted);
        wizard.show();
        wizard.setFiles(m_fixture.audioPath, QString(), QStringLiteral("Pauses"));
        // The copy option is the radio button whose label contains 复制, and checking it makes the
        // import copy the audio.
        for (auto *button : wizard.findChildren<QRadioButton *>())
            if (button->text().contains(QStringLiteral("复制")))
                button->setChecked(true);
        wizard.next();
        QTRY_VERIFY_WITH_TIMEOUT(wizard.button(QWizard::CommitButton)->isEnabled(), 60000);
        // The copy already exists when the import finishes and before anything is accepted:
        // exactly one file is in the folder.
        QCOMPARE(QDir(library.path()).entryList(QDir::Files).size(), 1);
        wizard.next();
        wizard.next();
        // The two Next steps above reach the editor, the last page. Rejecting there must remove
        // the staged copy and emit nothing.
        if (!accept) {
            wizard.reject();
            QCOMPARE(accepted.size(), 0);
            QCOMPARE(QDir(library.path()).entryList(QDir::Files), QStringList());
            return;
        }
        wizard.accept();
        QCOMPARE(accepted.size(), 1);
        const auto course = accepted[0][0].value<NewCourse>();
        QVERIFY(course.copyAudio);
        // The course carries the staged file's path, which lies in the library folder and is as
        // large as the source.
        QCOMPARE(QFileInfo(course.stagedCopy).absolutePath(), QFileInfo(library.path()).absoluteFilePath());
        QCOMPARE(QFileInfo(course.stagedCopy).size(), QFileInfo(m_fixture.audioPath).size());
    }

    // With a text: the progress page names its format in Chinese, the table
    // has the translation and a reason column as wide as its text, flagged
    // rows stand out and say so to a screen reader, and the audio left over
    // is not handed over as a sentence.
    void wizardWithATextSpeaksChinese()
    {
        const orvalen::test::ImportFixture &fixture = m_fixture;
        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        QSignalSpy accepted(&wizard, &ImportWizard::courseAccepted);
        wizard.show();
        // Here the fixture's text is given alongside the audio, under the course name "Lesson".
        wizard.setFiles(fixture.audioPath, fixture.textPath, QStringLiteral("Lesson"));
        wizard.next();
        // The run with a text is given 120 s, twice the wait of the audio-only tests.
        QTRY_VERIFY_WITH_TIMEOUT(wizard.button(QWizard::CommitButton)->isEnabled(), 120000);
        QString status;
        // The status label is found by its accessible name, not by its place among the children.
        for (auto *label : wizard.findChildren<QLabel *>())
            if (label->accessibleName() == u"导入状态")
                status = label->text();
        // The status names both the encoding and the format found: UTF-8, read one sentence per
        // line.
        QVERIFY2(status.contains(QStringLiteral("UTF-8（每行一句）")), qPrintable(status));
        wizard.next();
        auto *table = wizard.findChild<QTableWidget *>();
        // There are six columns. Column 3 holds the reason and sizes itself to it, column 4 is
        // highlighted along with it, and column 5 holds the Chinese.
        QCOMPARE(table->columnCount(), 6);
        QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("中文"));
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(3), QHeaderView::ResizeToContents);
        int flagged = 0;
        int leftOver = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QTableWidgetItem *reason = table->item(row, 3);
            // A ✓ in the reason column marks a row as fine, and any other text there is a flag.
            const bool isFlagged = reason->text() != u"✓";
            flagged += isFlagged ? 1 : 0;
            // Rows whose reason names a stretch of recording with no text are counted separately.
            leftOver += reason->text().contains(QStringLiteral("没有文本的一段录音")) ? 1 : 0;
            // The highlight is a background brush on columns 3 and 4. It is present on each
            // flagged row and absent on every other row.
            QCOMPARE(reason->background().style() != Qt::NoBrush, isFlagged);
            QCOMPARE(table->item(row, 4)->background().style() != Qt::NoBrush, isFlagged);
            // A screen reader hears a prefix, 需要看一眼： for a flagged row and 没问题 otherwise, so the
            // flag is not carried by colour alone.
            QVERIFY(reason->data(Qt::AccessibleTextRole)
                        .toString()
                        .startsWith(isFlagged ? QStringLiteral("需要看一眼：") : QStringLiteral("没问题")));
        }
        QVERIFY(flagged >= 2); // the sentence the audio leaves out, the one the text does not have
        QVERIFY(leftOver >= 1);
        wizard.next();
        wizard.accept();
        QCOMPARE(accepted.size(), 1);
        const auto course = accepted[0][0].value<NewCourse>();
        // The left-over rows are dropped from the course: it holds every other row, and each of
        // those has English.
        QCOMPARE(int(course.sentences.size()), table->rowCount() - leftOver);
        for (const LibrarySentence &s : course.sentences)
            QVERIFY(!s.english.isEmpty());
    }

    // The system's reasons and the import's own phrases in Chinese.
    void messagesForTheLearner()
    {
        // strerror gives this platform's own wording for EPERM, so the input holds whatever the
        // system says, and that wording must still be replaced by the Chinese reason.
        const QString denied = QString::fromLocal8Bit(std::strerror(EPERM));
        // The path before the first colon passes through unchanged, and only the English phrases
        // after it turn into Chinese.
        QCOMPARE(orvalen::ui::systemReasonsForLearner(QStringLiteral("/x/import-3.mp3.part: cannot write the copy: ")
                                                      + denied),
                 QStringLiteral("/x/import-3.mp3.part: 无法写入录音的副本: 不允许这样操作（没有权限）"));
        QCOMPARE(orvalen::ui::systemReasonsForLearner(QStringLiteral("a.mp3: no speech found in the audio")),
                 QStringLiteral("a.mp3: 录音里没有找到说话声"));
        // Numbers in the message, here the length 0:00.30, are carried over as they are.
        QCOMPARE(orvalen::ui::systemReasonsForLearner(
                     QStringLiteral("a.mp3: too short to hold a sentence: the audio lasts 0:00.30")),
                 QStringLiteral("a.mp3: 太短，放不下一个句子：录音只有 0:00.30"));
    }

    // A folder or a missing file is named for what it is, and the wizard
    // stays on the page where the path can be mended.
    void wizardNamesWhatIsNoFile_data()
    {
        QTest::addColumn<QString>("audio"); // "fixture", "folder" or "missing"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addRow("audio folder") << "folder"
                                      << ""
                                      << "这是一个文件夹，不是录音文件：";
        QTest::addRow("text folder") << "fixture"
                                     << "folder"
                                     << "这是一个文件夹，不是文本文件：";
        QTest::addRow("text missing") << "fixture"
                                      << "missing"
                                      << "找不到文本文件：";
        QTest::addRow("audio missing") << "missing"
                                       << ""
                                       << "找不到录音文件：";
    }
    void wizardNamesWhatIsNoFile()
    {
        QFETCH(QString, audio);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Maps a row's kind to a path. "fixture" gives the fixture audio and "folder" gives the
        // fixture folder itself. An empty kind gives no path, and "missing" gives a not-there.txt
        // name inside that folder.
        const auto pathOf = [this](const QString &kind) {
            if (kind == u"fixture")
                return m_fixture.audioPath;
            if (kind == u"folder")
                return m_dir.path();
            return kind.isEmpty() ? QString() : QDir(m_dir.path()).filePath(QStringLiteral("not-there.txt"));
        };
        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        wizard.show();
        wizard.setFiles(pathOf(audio), pathOf(text), QStringLiteral("Lesson"));
        // Next must refuse. The wizard stays on the files page and shows exactly one message
        // through the scripted dialogs, which begins with the expected words and goes on with the
        // path.
        wizard.next();
        QCOMPARE(wizard.currentId(), int(ImportWizard::FilesPage));
        QCOMPARE(dialogs.messages().size(), 1);
        QVERIFY2(dialogs.messages().first().startsWith(message), qPrintable(dialogs.messages().first()));
    }

    // A recording cut off after it was written: what it holds is imported
    // and the learner is told where it ends; one with nothing before the cut
    // is refused for being cut off.
    void wizardSaysWhereACutRecordingEnds_data()
    {
        QTest::addColumn<int>("keepBytes"); // 0: half the file
        QTest::addColumn<bool>("imports");
        QTest::addColumn<QString>("said");
        QTest::addRow("half") << 0 << true << "注意：录音在 ";
        QTest::addRow("1000 bytes") << 1000 << false << "无法导入：";
    }
    void wizardSaysWhereACutRecordingEnds()
    {
        QFETCH(int, keepBytes);
        QFETCH(bool, imports);
        QFETCH(QString, said);
        // whole.mp3 is written from the fixture audio only if it is not there yet, so both rows
        // share one conversion kept in m_dir.
        const QString whole = QDir(m_dir.path()).filePath(QStringLiteral("whole.mp3"));
        const QString cut = QDir(m_dir.path()).filePath(QStringLiteral("cut.mp3"));
        QString error;
        if (!QFile::exists(whole))
            QVERIFY2(orvalen::test::writeMp3Of(m_fixture.audioPath, whole, &error), qPrintable(error));
        QFile in(whole);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // keepBytes 0 keeps the first half of the file, and 1000 keeps only its first 1000 bytes.
        out.write(bytes.left(keepBytes > 0 ? keepBytes : bytes.size() / 2));
        out.close();

        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        wizard.show();
        wizard.setFiles(cut, QString(), QStringLiteral("Cut"));
        wizard.next();
        // A cut file passes the files page, and the cut comes to light only while importing.
        QCOMPARE(wizard.currentId(), int(ImportWizard::ProgressPage));
        QLabel *status = nullptr;
        for (auto *label : wizard.findChildren<QLabel *>())
            if (label->accessibleName() == u"导入状态")
                status = label;
        QVERIFY(status);
        // Both rows must say where the recording breaks off (处就断了). The start of the message then
        // tells them apart: a note for the half that imports, and a refusal for the 1000 bytes.
        QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QStringLiteral("处就断了")), 60000);
        QVERIFY2(status->text().contains(said), qPrintable(status->text()));
        // Commit enables only for the half that can be used.
        QCOMPARE(wizard.button(QWizard::CommitButton)->isEnabled(), imports);
        // The cut is the reason given, so even the 1000-byte file is not reported as having no
        // speech.
        QVERIFY(!status->text().contains(QStringLiteral("没有找到说话声")));
    }

    void wizardCancelAddsNothing()
    {
        const orvalen::test::ImportFixture &fixture = m_fixture;
        orvalen::test::ScriptedDialogs dialogs;
        ImportWizard wizard(dialogs);
        QSignalSpy accepted(&wizard, &ImportWizard::courseAccepted);
        wizard.show();
        wizard.setFiles(fixture.audioPath, fixture.textPath, QStringLiteral("Lesson"));
        wizard.next();
        // The cancel button on the progress page is found by its accessible name, 取消导入.
        QPushButton *cancel = nullptr;
        for (auto *button : wizard.findChildren<QPushButton *>())
            if (button->accessibleName() == u"取消导入")
                cancel = button;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        // The button disables once the cancel has taken effect. After that, Commit must stay off
        // and some label must say 已取消.
        QTRY_VERIFY_WITH_TIMEOUT(!cancel->isEnabled(), 60000);
        QVERIFY(!wizard.button(QWizard::CommitButton)->isEnabled());
        bool toldCancelled = false;
        for (auto *label : wizard.findChildren<QLabel *>())
            toldCancelled = toldCancelled || label->text().contains(QStringLiteral("已取消"));
        QVERIFY(toldCancelled);
        // Closing the wizard after a cancel emits no course.
        wizard.reject();
        QCOMPARE(accepted.size(), 0);
    }

private:
    // This temporary folder holds the fixture's files for the whole run and is removed along with
    // the test object.
    QTemporaryDir m_dir;
    orvalen::test::ImportFixture m_fixture;
};

// QTEST_MAIN makes a full widget application, which the editor and wizard windows need.
QTEST_MAIN(TestImportWizard)
#include "tst_importwizard.moc"
