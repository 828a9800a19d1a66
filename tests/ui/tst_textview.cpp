// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialtext.h"
#include "ui/frmtrue.h"
#include "uifixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace orvalen;
using namespace orvalen::test;

namespace {

// Every caption Label3 was painted with while the text view ran.
class CaptionWatch : public QObject {
public:
    explicit CaptionWatch(QLabel *label) : m_label(label) { label->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only paint events are counted, and a text is added only when it differs from the last
        // one recorded. A caption repainted many times therefore appears once, while a caption
        // that returns after another appears again. Returning false lets the label paint normally.
        if (watched == m_label && event->type() == QEvent::Paint && (seen.isEmpty() || seen.last() != m_label->text()))
            seen << m_label->text();
        return false;
    }

private:
    QLabel *m_label;
};

// This builds count records numbered from 1, with the third field set to i*100. When firstMarked
// is positive, records from firstMarked on get flag 1, so numbered(3, 2) flags records 2 and 3.
// The default of 0 flags none.
Records numbered(int count, int firstMarked = 0)
{
    Records r;
    for (int i = 1; i <= count; ++i)
        r << Rec{QStringLiteral("句子%1").arg(i), QStringLiteral("Sentence %1.").arg(i), i * 100,
                 firstMarked > 0 && i >= firstMarked ? 1 : 0};
    return r;
}

} // namespace

class TestTextView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each record is expected as its English line then its Chinese line, with a blank line between
    // records. A null English value shows as an empty line. The busy caption is expected only in
    // the null-English row.
    void materialText_data()
    {
        QTest::addColumn<Records>("en900");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("busyShown");

        QTest::newRow("one record") << Records{{"你好", "Hello", 10, 0}} << "Hello\n你好" << false;
        QTest::newRow("no records") << Records{} << QString() << false;
        QTest::newRow("null english") << Records{{"你好", QVariant(), 10, 0}, {"再见", "Goodbye", 20, 0}}
                                      << "\n你好\n\nGoodbye\n再见" << true;
    }

    void materialText()
    {
        QFETCH(Records, en900);
        QFETCH(QString, shown);
        QFETCH(bool, busyShown);
        MainWindowHarness h;
        h.folder.addTable("900", en900);
        QVERIFY(h.showActive());
        // Old text is put in first, so the empty-table row proves the box is cleared rather than
        // left as it was.
        h.window->setText2("上一句的文本");
        // The watch starts after the window is shown, so only captions painted during the command
        // are counted.
        CaptionWatch watch(h.window->ui.Label3);

        h.window->menu().mnuTxt[0]->trigger();
        QCOMPARE(h.window->ui.Text2->toPlainText(), shown);
        QCOMPARE(h.window->ui.Label3->text(), h.folder.app.AppTitle);
        QCOMPARE(watch.seen.contains(QStringLiteral("正在处理,请稍候....")), busyShown);
    }

    void everyRecordOfALongMaterial()
    {
        MainWindowHarness h;
        h.folder.addTable("365", numbered(905));
        h.window->menu().mnuTxt[1]->trigger();
        const QStringList lines = h.window->ui.Text2->toPlainText().split('\n');
        // 905 records of three lines each, with no blank line after the last record, give 2714
        // lines. Record 899's English line is at index 898*3 = 2694.
        QCOMPARE(lines.size(), 905 * 3 - 1);
        QCOMPARE(lines.at(898 * 3), QStringLiteral("Sentence 899."));
        QCOMPARE(lines.last(), QStringLiteral("句子905"));
    }

    // Marked rows of "365" come first, then those of "900", each in table order, separated by
    // blank lines.
    void notebookShowsMarkedSentencesOfBoth()
    {
        MainWindowHarness h;
        h.folder.addTable("365", Records{{"甲", "A", 10, 0}, {"乙", "B", 20, 1}});
        h.folder.addTable("900", Records{{"丙", "C", 10, 1}, {"丁", "D", 20, 0}, {"戊", "E", 30, 1}});
        h.window->menu().mnuTxt[2]->trigger();
        QCOMPARE(h.window->ui.Text2->toPlainText(), QStringLiteral("B\n乙\n\nC\n丙\n\nE\n戊"));
        QCOMPARE(h.window->ui.Label3->text(), h.folder.app.AppTitle);
    }

    void notebookWithOneSideEmpty()
    {
        MainWindowHarness h;
        h.folder.addTable("365", Records{{"甲", "A", 10, 0}});
        h.folder.addTable("900", Records{{"丙", "C", 10, 1}});
        h.window->menu().mnuTxt[2]->trigger();
        QCOMPARE(h.window->ui.Text2->toPlainText(), QStringLiteral("C\n丙"));
    }

    void emptyNotebookSaysSo()
    {
        MainWindowHarness h;
        h.folder.addTable("365", Records{{"甲", "A", 10, 0}});
        h.folder.addTable("900", Records{{"丙", "C", 10, 0}});
        h.window->menu().mnuTxt[2]->trigger();
        // An empty notebook shows a newline and ten spaces before the message.
        QCOMPARE(h.window->ui.Text2->toPlainText(), QStringLiteral("\n          ") + emptyNotebookMessage());
        QVERIFY(emptyNotebookMessage().startsWith(QStringLiteral("生句本是空的")));
        QCOMPARE(h.window->ui.Label3->text(), h.folder.app.AppTitle);
    }

    void missingDatabaseEmptiesTheBox()
    {
        MainWindowHarness h; // no cEnglish.mdb in the folder
        h.window->setText2("old");
        // With no database, each of the three entries must empty the box, restore the title and
        // raise no dialog.
        for (QAction *entry : h.window->menu().mnuTxt) {
            entry->trigger();
            QCOMPARE(h.window->ui.Text2->toPlainText(), QString());
            QCOMPARE(h.window->ui.Label3->text(), h.folder.app.AppTitle);
        }
        QVERIFY(h.dialogs.calls.isEmpty());
    }
};

QTEST_MAIN(TestTextView)
#include "tst_textview.moc"
