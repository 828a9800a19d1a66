// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The practice window through its keys (offscreen): every default key does
// its action, a rebound key survives a restart, and what the window
// remembers comes back.
#include "learner/learnerdb.h"
#include "learner/practicelog.h"
#include "scripteddialogs.h"
#include "scriptedports.h"
#include "ui/practice/dictationpanel.h"
#include "ui/practice/practicekeys.h"
#include "ui/practice/practicekeysdialog.h"
#include "ui/practice/practicewindow.h"
#include "ui/practice/recipeeditor.h"
#include "ui/progress/progresswindow.h"
#include "learner/recipestore.h"

#include "learner/learnersettings.h"

#include <QAccessible>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace orvalen;
using namespace orvalen::test;

namespace {

PracticeSentence sentence(const QString &course, int row, std::int32_t start, std::int32_t end, const QString &en,
                          const QString &zh, bool marked = false)
{
    return {course, row, QStringLiteral("/courses/%1.sec").arg(course), start, end, en, zh, marked, {}};
}

QVector<PracticeMaterial> materials()
{
    PracticeMaterial c900{QStringLiteral("900"),
                          QStringLiteral("英语900句"),
                          {sentence("900", 1, 0, 150, "Good morning.", "早上好。"),
                           sentence("900", 2, 150, 400, "Where is the station?", "车站在哪里？", true),
                           sentence("900", 3, 400, 700, "Thank you very much.", "非常感谢。")}};
    PracticeMaterial c365{QStringLiteral("365"),
                          QStringLiteral("每日一句"),
                          {sentence("365", 1, 0, 300, "Take it easy.", "别紧张。", true)}};
    c365.sentences[0].note = QStringLiteral("安慰人时说");
    return {c900, c365, notebookOf({c365, c900})};
}

// A window over scripted parts, in a learner folder that outlives it.
struct Rig {
    explicit Rig(const QString &folder) : db(folder)
    {
        db.open();
        window = std::make_unique<PracticeWindow>(PracticeWindowParts{
            engine, clock, dialogs, QStringLiteral("Orvalen 测试"), &db, [this](const PracticeSentence &s, bool mark) {
                marks << QStringLiteral("%1:%2 %3").arg(s.course).arg(s.row).arg(mark);
                return true;
            }});
        window->setMaterials(materials());
        window->show();
        QApplication::setActiveWindow(window.get());
        window->findChild<QWidget *>(QStringLiteral("sentencePane"))->setFocus();
    }
    ~Rig() { window.reset(); }

    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key(key), mods);
    }
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    template<typename T>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    QWidget *pane() const { return find<QWidget>(QStringLiteral("sentencePane")); }
    QStringList plays() const { return log.filter(QStringLiteral("play ")); }

    QStringList log;
    ScriptedEngine engine{log};
    FakeClock clock{log};
    ScriptedDialogs dialogs;
    QStringList marks;
    LearnerDb db;
    std::unique_ptr<PracticeWindow> window;
};

} // namespace

class TestPracticeWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void defaultKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Space plays") << int(Qt::Key_Space) << 0 << "play";
        QTest::newRow("Left") << int(Qt::Key_Left) << 0 << "previous";
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << "next";
        QTest::newRow("Up") << int(Qt::Key_Up) << 0 << "faster";
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << "slower";
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "replay";
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << 0 << "replay";
        QTest::newRow("M") << int(Qt::Key_M) << 0 << "mark";
        QTest::newRow("H") << int(Qt::Key_H) << 0 << "hiding";
        QTest::newRow("D") << int(Qt::Key_D) << 0 << "dictation";
        QTest::newRow("Esc stops a drill") << int(Qt::Key_Escape) << 0 << "stop";
        QTest::newRow("Ctrl+=") << int(Qt::Key_Equal) << int(Qt::ControlModifier) << "bigger";
        QTest::newRow("Ctrl+-") << int(Qt::Key_Minus) << int(Qt::ControlModifier) << "smaller";
    }
    void defaultKeys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, effect);
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeWindow &w = *rig.window;
        w.controller().select(1);
        if (effect == QLatin1String("stop"))
            QVERIFY(w.startDrill());
        rig.log.clear();
        const int size = w.textSize();

        rig.key(key, Qt::KeyboardModifiers(modifiers));

        if (effect == QLatin1String("play"))
            QCOMPARE(rig.log.value(0), QStringLiteral("play 900:150-400@1"));
        else if (effect == QLatin1String("previous"))
            QCOMPARE(w.englishText(), QStringLiteral("Good morning."));
        else if (effect == QLatin1String("next"))
            QCOMPARE(w.englishText(), QStringLiteral("Thank you very much."));
        else if (effect == QLatin1String("faster"))
            QCOMPARE(w.controller().speed(), 1.05);
        else if (effect == QLatin1String("slower"))
            QCOMPARE(w.controller().speed(), 0.95);
        else if (effect == QLatin1String("replay"))
            QCOMPARE(rig.log.value(0), QStringLiteral("play 900:150-400@1"));
        else if (effect == QLatin1String("mark")) {
            QCOMPARE(rig.marks, QStringList{"900:2 0"}); // it was marked: M takes it out
            QVERIFY2(w.notice().contains(QStringLiteral("生句本")), qPrintable(w.notice()));
        } else if (effect == QLatin1String("hiding"))
            QCOMPARE(w.englishText(), QStringLiteral("W____ i_ t__ s______?"));
        else if (effect == QLatin1String("dictation"))
            QVERIFY(w.dictationPanel()->isVisible());
        else if (effect == QLatin1String("stop")) {
            QVERIFY(!w.controller().drillRunning());
            QCOMPARE(rig.log.value(0), QStringLiteral("stop"));
        } else if (effect == QLatin1String("bigger"))
            QCOMPARE(w.textSize(), size + 2);
        else if (effect == QLatin1String("smaller"))
            QCOMPARE(w.textSize(), size - 2);
    }

    // A write the learner database's writer had to give up is told in the
    // status line, by what it was and why.
    void aWriteThatFailedIsToldInTheStatusLine()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.db.writer());
        rig.db.writer()->post(QStringLiteral("练习记录"), [](QSqlDatabase &db, QString *error) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("INSERT INTO no_such_table VALUES (1)")))
                return true;
            *error = q.lastError().text();
            return false;
        });
        QTRY_VERIFY2(rig.window->notice().startsWith(QStringLiteral("练习记录没有保存成功：")),
                     qPrintable(rig.window->notice()));
        QVERIFY(rig.window->notice().contains(QStringLiteral("no_such_table")));
    }

    void reboundKeySurvivesARestart()
    {
        QTemporaryDir dir;
        {
            Rig rig(dir.path());
            PracticeKeysDialog dialog(rig.window->keys(), false);
            QVERIFY(dialog.setKey(QStringLiteral("play"), QKeySequence(Qt::Key_P)));
            // A key another action has is refused and the edit keeps its own.
            QVERIFY(!dialog.setKey(QStringLiteral("next"), QKeySequence(Qt::Key_P)));
            QVERIFY(dialog.problem().contains(QStringLiteral("播放/暂停")));
            QCOMPARE(dialog.editFor(QStringLiteral("next"))->keySequence(), QKeySequence(Qt::Key_Right));
            rig.window->applySettings(dialog.keys(), true);
        }
        Rig rig(dir.path());
        QCOMPARE(rig.window->keyAction(QStringLiteral("play"))->shortcut(), QKeySequence(Qt::Key_P));
        QVERIFY(rig.window->openAtStart());
        rig.key(Qt::Key_Space);
        QVERIFY(rig.log.isEmpty());
        rig.key(Qt::Key_P);
        QCOMPARE(rig.log.value(0), QStringLiteral("play 900:0-150@1"));
    }

    void keyEditRefusesATakenKey()
    {
        PracticeKeysDialog dialog(resolvePracticeKeys({}), false);
        QKeySequenceEdit *edit = dialog.editFor(QStringLiteral("replay"));
        edit->setKeySequence(QKeySequence(Qt::Key_M));
        Q_EMIT edit->editingFinished();
        QCOMPARE(edit->keySequence(), QKeySequence(Qt::Key_Return));
        QCOMPARE(dialog.keys().value(QStringLiteral("replay")), QKeySequence(Qt::Key_Return));
        QVERIFY(dialog.problem().contains(QStringLiteral("生句本")));
        // Only the first key of a sequence counts.
        edit->setKeySequence(QKeySequence(Qt::Key_Q, Qt::Key_W));
        Q_EMIT edit->editingFinished();
        QCOMPARE(dialog.keys().value(QStringLiteral("replay")), QKeySequence(Qt::Key_Q));
        QVERIFY(dialog.problem().isEmpty());
    }

    void storedKeysNeverClash()
    {
        // A stored key that takes another action's default leaves that one without.
        const auto keys = resolvePracticeKeys({{"hiding", "M"}, {"stop", "not a key at all+++"}});
        QCOMPARE(keys.value(QStringLiteral("hiding")), QKeySequence(Qt::Key_M));
        QVERIFY(keys.value(QStringLiteral("mark")).isEmpty());
        QCOMPARE(keys.value(QStringLiteral("stop")), QKeySequence(Qt::Key_Escape));
    }

    void remembersWhatItShowed()
    {
        QTemporaryDir dir;
        const QSize size = QApplication::primaryScreen()->availableSize() * 3 / 4;
        {
            Rig rig(dir.path());
            rig.window->resize(size);
            rig.key(Qt::Key_Equal, Qt::ControlModifier);
            rig.key(Qt::Key_Right);
            rig.key(Qt::Key_Down);
            rig.key(Qt::Key_H);
            rig.window->close();
        }
        Rig rig(dir.path());
        QCOMPARE(rig.window->size(), size);
        QCOMPARE(rig.window->textSize(), 24);
        QCOMPARE(rig.window->controller().current(), 1);
        QCOMPARE(rig.window->controller().speed(), 0.95);
        QCOMPARE(rig.window->controller().hiding(), HidingLevel::FirstLetters);
    }

    void searchFindsChineseOrEnglish()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *search = rig.window->findChild<QLineEdit *>(QStringLiteral("search"));
        auto *list = rig.window->findChild<QListView *>(QStringLiteral("sentenceList"));
        QTest::keyClicks(search, QStringLiteral("STATION"));
        QCOMPARE(list->model()->rowCount(), 1);
        search->clear();
        search->setText(QStringLiteral("感谢")); // typed through an input method
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(list->model()->index(0, 0).data().toString().contains(QStringLiteral("Thank you")));
        search->clear();
        QCOMPARE(list->model()->rowCount(), 3);
    }

    // A course's usage note stands under the whole text, and goes with it
    // when the text is hidden.
    // The list hides what the sentence pane hides, for every row: a hidden
    // sentence cannot be read from the list beside it.
    void listHidesWhatThePaneHides()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *list = rig.window->findChild<QListView *>(QStringLiteral("sentenceList"));
        const auto rowText = [list](int role) { return list->model()->index(2, 0).data(role).toString(); };
        QVERIFY(rowText(Qt::DisplayRole).contains(QStringLiteral("Thank you")));
        rig.key(Qt::Key_H); // first letters
        QVERIFY(!rowText(Qt::DisplayRole).contains(QStringLiteral("Thank you")));
        QVERIFY(rowText(Qt::DisplayRole).contains(QStringLiteral("T____ y__")));
        rig.key(Qt::Key_H); // Chinese only
        rig.key(Qt::Key_H); // nothing
        for (const int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)}) {
            QVERIFY(!rowText(role).contains(QStringLiteral("T")));
            QVERIFY(!rowText(role).contains(QStringLiteral("感谢")));
        }
        rig.key(Qt::Key_H); // everything again
        QVERIFY(rowText(Qt::DisplayRole).contains(QStringLiteral("Thank you")));
    }

    void noteUnderTheWholeTextOnly()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        QVERIFY(rig.window->noteText().isEmpty()); // the first sentence has none
        rig.window->chooseMaterial(1);
        QCOMPARE(rig.window->noteText(), QStringLiteral("用法：安慰人时说"));
        rig.key(Qt::Key_H);
        QVERIFY(rig.window->noteText().isEmpty());
    }

    // Up and Down move within a focused box or the list; the window's speed
    // keys have them everywhere else.
    void arrowsMoveWithinTheFocusedControl()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *recipe = rig.window->findChild<QComboBox *>(QStringLiteral("recipe"));
        recipe->setFocus();
        const int before = recipe->currentIndex();
        rig.key(Qt::Key_Down);
        QCOMPARE(recipe->currentIndex(), before + 1);
        auto *list = rig.window->findChild<QListView *>(QStringLiteral("sentenceList"));
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        rig.key(Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), 1);
        QCOMPARE(rig.window->controller().speed(), 1.0);
        rig.window->findChild<QWidget *>(QStringLiteral("sentencePane"))->setFocus();
        rig.key(Qt::Key_Down);
        QCOMPARE(rig.window->controller().speed(), 0.95);
    }

    void dictationFromTheKeyboard()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        rig.window->controller().select(1);
        rig.key(Qt::Key_D);
        QLineEdit *answer = rig.window->dictationPanel()->answerEdit();
        QVERIFY(answer->hasFocus());
        QTest::keyClicks(answer, QStringLiteral("where is the"));
        QTest::keyClick(answer, Qt::Key_H, Qt::ControlModifier);
        QTest::keyClick(answer, Qt::Key_Return);
        QVERIFY(rig.window->dictationPanel()->resultText().contains(QStringLiteral("得分：75")));
        QTest::keyClick(answer, Qt::Key_Return);
        QVERIFY(!rig.window->dictationPanel()->isVisible());
        const auto entries = PracticeLog(rig.db.writes()).entries();
        QCOMPARE(entries.size(), 2); // heard, then written
        QCOMPARE(entries[1].event.kind, QStringLiteral("dictation"));
        QCOMPARE(*entries[1].event.result, 75.0);
    }

    // The search box takes what is typed while the learner types in it;
    // Down goes into the hits, Enter to the first hit, Esc back to the
    // sentence, and then the letters act again.
    void searchBoxTakesLettersOnlyWhileTypedIn()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *search = rig.find<QLineEdit>(QStringLiteral("search"));
        auto *list = rig.find<QListView>(QStringLiteral("sentenceList"));
        rig.key(Qt::Key_F, Qt::AltModifier); // its label's letter
        QVERIFY(search->hasFocus());
        rig.type(QStringLiteral("mhdth"));
        QCOMPARE(search->text(), QStringLiteral("mhdth"));
        QVERIFY(rig.marks.isEmpty());
        QVERIFY(rig.log.isEmpty());
        QVERIFY(!rig.window->dictationPanel()->isVisible());

        search->clear();
        rig.type(QStringLiteral("thank"));
        rig.key(Qt::Key_Down);
        QVERIFY(list->hasFocus());
        QCOMPARE(rig.window->controller().speed(), 1.0);

        search->setFocus(Qt::MouseFocusReason);
        rig.key(Qt::Key_Return); // the first hit, not a replay of the current one
        QCOMPARE(rig.window->controller().current(), 2);
        QVERIFY(rig.plays().isEmpty());
        QVERIFY(rig.pane()->hasFocus());
        rig.key(Qt::Key_M);
        QCOMPARE(rig.marks, QStringList{"900:3 1"});

        search->setFocus(Qt::MouseFocusReason);
        rig.key(Qt::Key_Escape);
        QVERIFY(rig.pane()->hasFocus());
        rig.key(Qt::Key_H);
        QCOMPARE(rig.window->controller().hiding(), HidingLevel::FirstLetters);
        QCOMPARE(search->text(), QStringLiteral("thank"));
    }

    // Coming back to the window (after a dialog) does not put the learner
    // back in the search box.
    void focusDoesNotComeBackToTheSearchBox()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *search = rig.find<QLineEdit>(QStringLiteral("search"));
        search->setFocus(Qt::MouseFocusReason);
        QVERIFY(search->hasFocus());
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QApplication::setActiveWindow(rig.window.get());
        QVERIFY(!search->hasFocus());
        rig.key(Qt::Key_M);
        QCOMPARE(rig.marks.size(), 1);
        QVERIFY(search->text().isEmpty());
    }

    // Space and Enter press the focused button, in the window and in a
    // panel beside it, and do not play.
    void buttonsArePressedFromTheKeyboard()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("takesPanel"));
        auto *remove = new QPushButton(QStringLiteral("删除"), panel);
        (new QVBoxLayout(panel))->addWidget(remove);
        rig.window->addSidePanel(panel, QStringLiteral("录音"));
        QSignalSpy pressed(remove, &QPushButton::clicked);
        remove->setFocus();
        rig.key(Qt::Key_Space);
        rig.key(Qt::Key_Return);
        rig.key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(pressed.size(), 3);
        QVERIFY(rig.plays().isEmpty());

        auto *start = rig.window->findChild<QPushButton *>();
        QCOMPARE(start->accessibleName(), QStringLiteral("开始练习"));
        start->setFocus();
        rig.key(Qt::Key_Return);
        QVERIFY(rig.window->controller().drillRunning());
    }

    // Enter that settles a box, or chooses in its list, does not replay;
    // letters act over a box and a number field.
    void boxesAndNumbersFollowTheRule()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *scope = rig.window->findChildren<QComboBox *>().value(2);
        QCOMPARE(scope->accessibleName(), QStringLiteral("练习范围"));
        rig.key(Qt::Key_G, Qt::AltModifier);
        QVERIFY(scope->hasFocus());
        rig.key(Qt::Key_Down);
        QCOMPARE(scope->currentIndex(), 1);
        rig.key(Qt::Key_Return);
        QVERIFY(rig.plays().isEmpty());
        QVERIFY(rig.pane()->hasFocus());

        scope->setFocus();
        scope->showPopup();
        QTRY_VERIFY(scope->view()->isVisible());
        QTest::keyClick(scope->view(), Qt::Key_Down);
        QTest::keyClick(scope->view(), Qt::Key_Return);
        QTRY_VERIFY(!scope->view()->isVisible());
        QCOMPARE(scope->currentIndex(), 2);
        QVERIFY(rig.plays().isEmpty());

        auto *picker = rig.find<QComboBox>(QStringLiteral("materialPicker"));
        picker->setFocus();
        rig.key(Qt::Key_H);
        QCOMPARE(rig.window->controller().hiding(), HidingLevel::FirstLetters);

        auto *from = rig.window->findChildren<QSpinBox *>().value(0);
        QCOMPARE(from->accessibleName(), QStringLiteral("从第几句"));
        from->setFocus();
        from->selectAll();
        rig.key(Qt::Key_2);
        QCOMPARE(from->value(), 2);
        rig.key(Qt::Key_M);
        QCOMPARE(rig.marks.size(), 1);
        rig.key(Qt::Key_Space);
        QCOMPARE(rig.plays().size(), 1);
    }

    // D plays the sentence; Ctrl+R plays it again while the learner types;
    // the result is logged when it is checked, at the speed heard.
    void dictationIsHeardAndLoggedWhenChecked()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        rig.window->controller().select(1);
        rig.key(Qt::Key_Down);
        rig.key(Qt::Key_Down);
        rig.log.clear();
        rig.key(Qt::Key_D);
        QCOMPARE(rig.plays(), QStringList{"play 900:150-400@0.9"});
        QLineEdit *answer = rig.window->dictationPanel()->answerEdit();
        QVERIFY(answer->hasFocus());
        rig.type(QStringLiteral("where is"));
        rig.key(Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(rig.plays().size(), 2);
        QCOMPARE(answer->text(), QStringLiteral("where is"));
        rig.type(QStringLiteral(" the station"));
        rig.key(Qt::Key_Return);
        const auto entries = PracticeLog(rig.db.writes()).entries();
        QCOMPARE(entries.size(), 3); // heard, heard again, written
        QCOMPARE(entries[1].event.kind, QStringLiteral("replay"));
        QCOMPARE(entries[2].event.kind, QStringLiteral("dictation"));
        QCOMPARE(*entries[2].event.result, 100.0);
        QCOMPARE(entries[2].event.speed, 0.9);
        QVERIFY(rig.window->dictationPanel()->isVisible()); // the result stays until 继续
    }

    // Every status the window shows is read out with its name.
    void statusTextReachesScreenReaders()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_M);
        rig.key(Qt::Key_Up);
        rig.key(Qt::Key_Space);
        for (QLabel *label : rig.window->findChildren<QLabel *>()) {
            if (label->buddy() || label->text().isEmpty() || !label->isVisible())
                continue; // captions of fields are read with their field
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(label);
            QVERIFY(a);
            const QString read = a->text(QAccessible::Name) + u' ' + a->text(QAccessible::Description);
            QVERIFY2(read.contains(label->text()), qPrintable(label->accessibleName() + ": " + read));
        }
        const QString progress = rig.find<QLabel>(QStringLiteral("progress"))->accessibleDescription();
        QCOMPARE(progress, QStringLiteral("第 2 / 3 句"));
    }

    // 每日一句 opens at the line of the day (the loader reckons it), not where
    // the learner left it; M makes the sentence a review card, and taking
    // it out of the notebook again keeps the card.
    void sentenceOfTheDayAndMarksMakeCards()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial c365{QStringLiteral("365"),
                              QStringLiteral("每日一句"),
                              {sentence("365", 1, 0, 100, "One.", "一。"), sentence("365", 2, 100, 200, "Two.", "二。"),
                               sentence("365", 3, 200, 300, "Three.", "三。")}};
        for (int i = 0; i < 3; ++i)
            c365.sentences[i].id = 101 + i;
        c365.todaysRow = 3;
        rig.window->setMaterials({c365});
        QCOMPARE(rig.window->controller().current(), 2);
        rig.window->findChild<QWidget *>(QStringLiteral("sentencePane"))->setFocus();
        rig.key(Qt::Key_M);
        rig.key(Qt::Key_M);
        QCOMPARE(rig.marks, (QStringList{"365:3 1", "365:3 0"}));
        rig.db.writes().waitForWrites(); // what the window wrote
        QSqlQuery q(rig.db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT course, sentence FROM review_cards")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("365"));
        QCOMPARE(q.value(1).toLongLong(), 103);
        QVERIFY(!q.next());
    }

    // 今日 gathers the sentences due (a marked one), then new ones of the
    // course from where the learner is; keys 1 to 4 rate the sentence shown,
    // schedule it and go on; the title tells what is still due today.
    void todayIsReviewedFromTheKeyboard()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial c900{QStringLiteral("900"),
                              QStringLiteral("英语900句"),
                              {sentence("900", 1, 0, 100, "One.", "一。"), sentence("900", 2, 100, 200, "Two.", "二。"),
                               sentence("900", 3, 200, 300, "Three.", "三。")}};
        for (int i = 0; i < 3; ++i)
            c900.sentences[i].id = 11 + i;
        rig.window->setMaterials({c900});
        auto *pane = rig.window->findChild<QWidget *>(QStringLiteral("sentencePane"));
        pane->setFocus();
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_M); // sentence 2 marked: a card due today
        QVERIFY2(rig.window->windowTitle().contains(QStringLiteral("今日待复习 1 句")),
                 qPrintable(rig.window->windowTitle() + rig.marks.join(u',')));
        rig.key(Qt::Key_F6);
        auto *picker = rig.find<QComboBox>(QStringLiteral("materialPicker"));
        QCOMPARE(picker->currentText(), QStringLiteral("今日（2 句）")); // the marked one, then 3 after it
        QCOMPARE(rig.window->controller().current(), 0);
        pane->setFocus();
        rig.key(Qt::Key_1); // Again: back later today
        QCOMPARE(rig.window->controller().current(), 1);
        rig.key(Qt::Key_4);              // Easy: days away
        rig.db.writes().waitForWrites(); // what the window wrote
        QSqlQuery q(rig.db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT sentence, rating FROM review_log ORDER BY id")));
        QStringList log;
        while (q.next())
            log << QStringLiteral("%1:%2").arg(q.value(0).toLongLong()).arg(q.value(1).toInt());
        QCOMPARE(log, (QStringList{"12:1", "13:4"}));
        QVERIFY(rig.window->windowTitle().contains(QStringLiteral("今日待复习 1 句"))); // the one rated Again
    }

    // The daily limit and new sentences a day are set in the settings
    // dialog, kept for the next start, and 今日 takes no more than they
    // allow, counting what was already reviewed today.
    void todayFollowsTheReviewSettings()
    {
        QTemporaryDir dir;
        PracticeMaterial c900{QStringLiteral("900"),
                              QStringLiteral("英语900句"),
                              {sentence("900", 1, 0, 100, "One.", "一。"), sentence("900", 2, 100, 200, "Two.", "二。"),
                               sentence("900", 3, 200, 300, "Three.", "三。"),
                               sentence("900", 4, 300, 400, "Four.", "四。")}};
        for (int i = 0; i < 4; ++i)
            c900.sentences[i].id = 11 + i;
        {
            Rig rig(dir.path());
            QCOMPARE(rig.window->reviewSettings(), review::ReviewSettings{});
            PracticeKeysDialog dialog(rig.window->keys(), false, nullptr, rig.window->reviewSettings());
            auto *limit = dialog.findChild<QSpinBox *>(QStringLiteral("dailyLimit"));
            auto *perDay = dialog.findChild<QSpinBox *>(QStringLiteral("newPerDay"));
            auto *recipe = dialog.findChild<QComboBox *>(QStringLiteral("reviewRecipe"));
            QVERIFY(limit && perDay && recipe);
            QCOMPARE(limit->value(), 50);
            QCOMPARE(perDay->value(), 10);
            QCOMPARE(limit->accessibleName(), QStringLiteral("每日复习上限"));
            dialog.show();
            limit->setFocus();
            limit->selectAll();
            QTest::keyClicks(limit, QStringLiteral("1"));
            perDay->setFocus();
            perDay->selectAll();
            QTest::keyClicks(perDay, QStringLiteral("1"));
            recipe->setCurrentIndex(recipe->findData(int(review::ReviewRecipe::RecallFromChinese)));
            QCOMPARE(dialog.reviewSettings(), (review::ReviewSettings{1, 1, review::ReviewRecipe::RecallFromChinese}));
            rig.window->applyReviewSettings(dialog.reviewSettings());
        }
        Rig rig(dir.path());
        QCOMPARE(rig.window->reviewSettings(), (review::ReviewSettings{1, 1, review::ReviewRecipe::RecallFromChinese}));
        rig.window->applyReviewSettings({1, 1, review::ReviewRecipe::ListenAndSay});
        rig.window->setMaterials({c900});
        rig.pane()->setFocus();
        rig.key(Qt::Key_M); // 1 and 2 marked: two cards due today
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_M);
        rig.key(Qt::Key_F6);
        auto *picker = rig.find<QComboBox>(QStringLiteral("materialPicker"));
        // One due (the limit), one new from where the learner is (3).
        QCOMPARE(picker->currentText(), QStringLiteral("今日（2 句）"));
        QCOMPARE(rig.window->controller().current(), 0);
        QCOMPARE(rig.window->controller().hiding(), HidingLevel::Nothing); // listen first, then reveal
        rig.key(Qt::Key_H);
        QCOMPARE(rig.window->controller().hiding(), HidingLevel::Full);
        rig.key(Qt::Key_3);
        // The limit is used up for today: only the new sentence is left.
        rig.window->chooseMaterial(0);
        rig.window->controller().select(1);
        rig.key(Qt::Key_F6);
        QCOMPARE(picker->currentText(), QStringLiteral("今日（1 句）"));
    }

    // S suspends the sentence shown (and brings it back), X starts it
    // afresh once the learner says yes; the review log keeps every review,
    // and taking the sentence out of the notebook keeps the card.
    void suspendAndResetKeepTheHistory()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial c900{
            QStringLiteral("900"),
            QStringLiteral("英语900句"),
            {sentence("900", 1, 0, 100, "One.", "一。"), sentence("900", 2, 100, 200, "Two.", "二。")}};
        c900.sentences[0].id = 11;
        c900.sentences[1].id = 12;
        rig.window->setMaterials({c900});
        rig.pane()->setFocus();
        rig.key(Qt::Key_M);
        QVERIFY(rig.window->windowTitle().contains(QStringLiteral("今日待复习 1 句")));
        rig.key(Qt::Key_S);
        QVERIFY(!rig.window->windowTitle().contains(QStringLiteral("待复习")));
        rig.key(Qt::Key_F6);
        QCOMPARE(rig.find<QComboBox>(QStringLiteral("materialPicker"))->currentText(),
                 QStringLiteral("今日（1 句）")); // 2, new
        rig.window->chooseMaterial(0);
        rig.window->controller().select(0);
        rig.pane()->setFocus();
        rig.key(Qt::Key_S);
        QVERIFY(rig.window->windowTitle().contains(QStringLiteral("今日待复习 1 句")));
        rig.key(Qt::Key_3);
        rig.window->controller().select(0);
        rig.key(Qt::Key_3); // graduated: days away
        review::ReviewCards cards(rig.db.writes());
        const SentenceKey key{QStringLiteral("900"), 11};
        QCOMPARE(cards.card(key)->schedule.state, review::CardState::Review);
        rig.window->controller().select(0);
        rig.dialogs.messageAnswers = {MsgAnswer::No, MsgAnswer::Yes};
        rig.key(Qt::Key_X); // No: nothing changes
        QCOMPARE(cards.card(key)->schedule.state, review::CardState::Review);
        rig.key(Qt::Key_X);
        QCOMPARE(cards.card(key)->schedule.state, review::CardState::New);
        rig.key(Qt::Key_M); // out of the notebook
        QVERIFY(cards.card(key));
        rig.db.writes().waitForWrites(); // what the window wrote
        QSqlQuery q(rig.db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT rating FROM review_log WHERE sentence = 11 ORDER BY id")));
        QStringList ratings;
        while (q.next())
            ratings << q.value(0).toString();
        QCOMPARE(ratings, (QStringList{"3", "3", "0"}));
        rig.window->controller().select(1);
        rig.key(Qt::Key_S); // not a card: nothing to suspend, and it says so
        QVERIFY(!cards.card({QStringLiteral("900"), 12}));
        QVERIFY(rig.window->notice().contains(QStringLiteral("不用暂停")));
    }

    // With the dictation recipe each sentence of 今日 starts as a
    // dictation; its score proposes the rating, shown, and Enter takes it
    // (a key 1 to 4 takes another).
    void dictationProposesTheRating()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial c900{QStringLiteral("900"),
                              QStringLiteral("英语900句"),
                              {sentence("900", 1, 0, 100, "Where is the station?", "车站在哪里？"),
                               sentence("900", 2, 100, 200, "Thank you very much.", "非常感谢。")}};
        c900.sentences[0].id = 11;
        c900.sentences[1].id = 12;
        rig.window->setMaterials({c900});
        rig.window->applyReviewSettings({50, 10, review::ReviewRecipe::Dictation});
        rig.pane()->setFocus();
        rig.key(Qt::Key_F6);
        QLineEdit *answer = rig.window->dictationPanel()->answerEdit();
        QVERIFY(answer->hasFocus());
        QTest::keyClicks(answer, QStringLiteral("where is the"));
        QTest::keyClick(answer, Qt::Key_Return);
        QCOMPARE(rig.window->proposedRating(), review::Rating::Hard); // 75
        QVERIFY(rig.window->notice().contains(QStringLiteral("建议评分：2 吃力")));
        QTest::keyClick(answer, Qt::Key_Return); // 继续
        QVERIFY(!rig.window->dictationPanel()->isVisible());
        rig.key(Qt::Key_Return); // takes the proposal
        QCOMPARE(rig.window->controller().current(), 1);
        QVERIFY(rig.window->dictationPanel()->isVisible()); // the next one is dictated
        QVERIFY(!rig.window->proposedRating());
        QTest::keyClicks(answer, QStringLiteral("thank you very much"));
        QTest::keyClick(answer, Qt::Key_Return);
        QCOMPARE(rig.window->proposedRating(), review::Rating::Easy);
        QTest::keyClick(answer, Qt::Key_Return);
        rig.key(Qt::Key_3);              // the learner's own choice
        rig.db.writes().waitForWrites(); // what the window wrote
        QSqlQuery q(rig.db.database());
        QVERIFY(q.exec(QStringLiteral("SELECT sentence, rating FROM review_log ORDER BY id")));
        QStringList log;
        while (q.next())
            log << QStringLiteral("%1:%2").arg(q.value(0).toLongLong()).arg(q.value(1).toInt());
        QCOMPARE(log, (QStringList{"11:2", "12:3"}));
    }

    // F7 opens 统计 with the courses the learner has (not the notebook), and
    // again F7 brings the same window up.
    void progressOpensFromTheKeyboard()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        rig.key(Qt::Key_F7);
        auto *progress = rig.window->findChild<ProgressWindow *>();
        QVERIFY(progress);
        QVERIFY(progress->isVisible());
        QSignalSpy shown(progress, &ProgressWindow::figuresShown);
        QVERIFY(shown.wait(20000));
        auto *courses =
            qobject_cast<QBarCategoryAxis *>(progress->chartViews()[1]->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(courses);
        QCOMPARE(courses->categories(), (QStringList{QStringLiteral("每日一句"), QStringLiteral("英语900句")}));
        QCOMPARE(rig.window->openProgress(), progress);
        QCOMPARE(rig.window->findChildren<ProgressWindow *>().size(), 1);
    }

    // What the learner changes is kept at once: a crash keeps it, and so
    // does quitting the program with the window open.
    void keptWhenChangedAndOnQuit()
    {
        QTemporaryDir dir;
        const QSize size = QApplication::primaryScreen()->availableSize() * 3 / 4;
        {
            Rig rig(dir.path());
            rig.window->resize(size);
            rig.key(Qt::Key_Equal, Qt::ControlModifier);
            rig.key(Qt::Key_Right);
            rig.key(Qt::Key_Down);
            rig.key(Qt::Key_H);
            const MaterialSettings kept = MaterialSettingsStore(rig.db.writes()).load(QStringLiteral("900"));
            QCOMPARE(kept.lastRow, 2);
            QCOMPARE(kept.speed, 0.95);
            QCOMPARE(kept.hiding, HidingLevel::FirstLetters);
            // The program ends: the window goes without being closed.
        }
        Rig rig(dir.path());
        QCOMPARE(rig.window->size(), size);
        QCOMPARE(rig.window->textSize(), 24);
        QCOMPARE(rig.window->controller().current(), 1);
        QCOMPARE(rig.window->controller().speed(), 0.95);
    }

    // A window kept larger than the screen (at another scale) fits it.
    void restoredWindowFitsTheScreen()
    {
        QTemporaryDir dir;
        const QRect room = QApplication::primaryScreen()->availableGeometry();
        {
            Rig rig(dir.path());
            rig.window->setGeometry(QRect(room.topLeft() + QPoint(40, 40), room.size() * 3 / 2));
            rig.window->close();
        }
        Rig rig(dir.path());
        QVERIFY2(room.contains(rig.window->geometry()),
                 qPrintable(QStringLiteral("%1x%2").arg(rig.window->width()).arg(rig.window->height())));
    }

    // A long message wraps in the status line rather than widening the
    // window, and the list leaves room for a sentence's Chinese.
    void longMessagesDoNotWidenTheWindow()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial long900 = materials()[0];
        long900.sentences[0].english = QString(QStringLiteral("A very long sentence. ")).repeated(20);
        rig.window->setMaterials({long900});
        const int width = rig.window->width();
        rig.key(Qt::Key_M);
        QVERIFY(rig.window->notice().contains(QStringLiteral("A very long")));
        QApplication::processEvents();
        QCOMPARE(rig.window->width(), width);
        QVERIFY(rig.window->minimumSizeHint().width() <= width);
        auto *list = rig.find<QListView>(QStringLiteral("sentenceList"));
        QVERIFY2(list->width() * 3 >= rig.window->centralWidget()->width(), qPrintable(QString::number(list->width())));
    }

    // Rows of one height, each tall enough for its own text with the
    // descenders, whether or not it has Chinese, and whichever comes first:
    // an imported course may begin with rows that have no translation.
    void rowsAreEvenAndHoldTheirText()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial imported{QStringLiteral("import:1"),
                                  QStringLiteral("Gypsy songs"),
                                  {sentence("import:1", 1, 0, 100, "Jumpy puppy, quiet gray sky.", ""),
                                   sentence("import:1", 2, 100, 200, "Good morning.", "早上好，一起去跑步吧。"),
                                   sentence("import:1", 3, 200, 300, "Why?", "")}};
        rig.window->setMaterials({imported});
        auto *list = rig.find<QListView>(QStringLiteral("sentenceList"));
        const QAbstractItemModel *model = list->model();
        QCOMPARE(model->rowCount(), 3);
        const int height = list->visualRect(model->index(0, 0)).height();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            QCOMPARE(list->visualRect(index).height(), height);
            QTextLayout layout(index.data().toString(), list->font());
            layout.beginLayout();
            QTextLine line = layout.createLine();
            layout.endLayout();
            QVERIFY2(
                line.height() <= height,
                qPrintable(QStringLiteral("row %1: %2 px in a row of %3").arg(row + 1).arg(line.height()).arg(height)));
        }
        // The picker's list too, though its texts differ in script.
        auto *picker = rig.find<QComboBox>(QStringLiteral("materialPicker"));
        rig.window->setMaterials({imported, materials()[0]});
        const int pickerRow = picker->view()->sizeHintForIndex(picker->model()->index(0, 0)).height();
        for (int row = 0; row < picker->count(); ++row)
            QCOMPARE(picker->view()->sizeHintForIndex(picker->model()->index(row, 0)).height(), pickerRow);
    }

    // The takes panel docked beside the window closes and comes back from
    // the 显示 menu; one the screen has no room for starts closed, and the
    // window fits the screen either way.
    void sidePanelHidesFromTheViewMenu_data()
    {
        QTest::addColumn<int>("panelWidth");
        QTest::addColumn<bool>("shownAtFirst");
        QTest::addRow("narrow panel") << 100 << true;
        QTest::addRow("panel wider than the screen") << 4000 << false;
    }
    void sidePanelHidesFromTheViewMenu()
    {
        QFETCH(int, panelWidth);
        QFETCH(bool, shownAtFirst);
        QTemporaryDir dir;
        Rig rig(dir.path());
        auto *panel = new QWidget;
        panel->setObjectName(QStringLiteral("takes"));
        panel->setMinimumWidth(panelWidth);
        rig.window->addSidePanel(panel, QStringLiteral("我的录音"));
        QApplication::processEvents();
        const QRect room = QApplication::primaryScreen()->availableGeometry();
        QVERIFY2(room.contains(rig.window->geometry()),
                 qPrintable(QStringLiteral("%1 px wide").arg(rig.window->width())));
        auto *toggle = rig.find<QAction>(QStringLiteral("action_toggle_dock_takes"));
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), QStringLiteral("显示我的录音(&M)"));
        QCOMPARE(panel->isVisible(), shownAtFirst);
        QCOMPARE(toggle->isChecked(), shownAtFirst);
        auto *list = rig.find<QListView>(QStringLiteral("sentenceList"));
        const int before = list->width();
        // Opened on a screen without room for it, it floats on its own.
        toggle->trigger();
        QTRY_COMPARE(panel->isVisible(), !shownAtFirst);
        QTRY_VERIFY(room.contains(rig.window->geometry()));
        if (shownAtFirst)
            QVERIFY(list->width() >= before);
        toggle->trigger();
        QTRY_COMPARE(panel->isVisible(), shownAtFirst);
        QTRY_VERIFY(room.contains(rig.window->geometry()));
    }

    // A word about something done goes when it no longer holds: a new
    // material, another sentence; an empty material shows no sentence.
    void noStaleMessages()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        PracticeMaterial empty{QStringLiteral("notebook"), QStringLiteral("生句本"), {}};
        rig.window->setMaterials({materials()[0], empty, materials()[1]});
        rig.key(Qt::Key_H);
        QVERIFY(rig.window->notice().startsWith(QStringLiteral("隐藏程度")));
        rig.window->chooseMaterial(1);
        QCOMPARE(rig.window->notice(), QStringLiteral("这个教材里还没有句子。"));
        QVERIFY(rig.window->englishText().isEmpty());
        QVERIFY(rig.window->chineseText().isEmpty());
        rig.window->chooseMaterial(0);
        QVERIFY(rig.window->notice().isEmpty());
        QVERIFY(!rig.window->englishText().isEmpty());
        QVERIFY(rig.window->startDrill());
        PracticeController &c = rig.window->controller();
        for (int step = 0; step < 10 && c.drillRunning(); ++step) {
            if (c.state() == PracticeState::Gap)
                rig.clock.fired(), c.gapElapsed();
            else
                c.spanEnded();
        }
        QTRY_COMPARE(rig.window->notice(), QStringLiteral("练习完成。"));
        rig.key(Qt::Key_Right);
        QVERIFY(rig.window->notice().isEmpty());
    }

    // In the recipe editor the arrows move through the steps and change
    // none; a value typed into a saved recipe is saved with it.
    void recipeEditorFromTheKeyboard()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        RecipeStore store(rig.db.writes());
        const Recipe slow{QStringLiteral("慢听"), {RecipeStep::listen(1, 0.75), RecipeStep::gap(1.0, 1.0)}, {}, false};
        QVERIFY(store.save(slow, {}, nullptr));
        RecipeEditor editor(store, rig.dialogs, QStringLiteral("Orvalen 测试"));
        editor.show();
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        editor.select(slow.name);
        QTableWidget *steps = editor.steps();
        steps->setFocus();
        const auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        };
        key(Qt::Key_Home, Qt::ControlModifier);
        key(Qt::Key_Down);
        key(Qt::Key_Up);
        key(Qt::Key_Down);
        QCOMPARE(editor.formRecipe().steps, slow.steps);
        QCOMPARE(steps->currentRow(), 1);

        steps->setCurrentCell(0, 2); // step 1's speed
        key(Qt::Key_F2);
        QApplication::focusWidget()->setProperty("text", QString()); // the cell's editor, emptied
        for (const char c : QByteArray("0.6"))
            key(c);
        // Saved while the cell is still being edited, as Alt+S does (the
        // focus stays in the cell).
        editor.saveRecipe();
        QCOMPARE(store.load().value(0).steps.value(0), RecipeStep::listen(1, 0.6));

        // The kind changes only when its cell is edited.
        editor.select(slow.name);
        steps->setFocus();
        steps->setCurrentCell(1, 0);
        key(Qt::Key_F2);
        key(Qt::Key_Up);
        key(Qt::Key_Return);
        QTRY_COMPARE(editor.formRecipe().steps.value(1).kind, RecipeStep::Kind::Listen);
    }

    // A key field takes one key: the key pressed is the binding at once,
    // and the next one replaces it instead of making a sequence.
    void keyFieldTakesOneKey()
    {
        PracticeKeysDialog dialog(resolvePracticeKeys({}), false);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QKeySequenceEdit *edit = dialog.editFor(QStringLiteral("play"));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_P);
        QCOMPARE(dialog.keys().value(QStringLiteral("play")), QKeySequence(Qt::Key_P));
        QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(dialog.keys().value(QStringLiteral("play")), QKeySequence(Qt::ALT | Qt::Key_S));
        QCOMPARE(edit->keySequence(), QKeySequence(Qt::ALT | Qt::Key_S));
    }

    // The dialog opens on its OK button, not in a key field: a key pressed
    // before the learner moves to a field binds nothing, and Enter closes it.
    void keysDialogOpensOutsideTheKeyFields()
    {
        const QMap<QString, QKeySequence> keys = resolvePracticeKeys({});
        PracticeKeysDialog dialog(keys, false);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QVERIFY(!qobject_cast<QKeySequenceEdit *>(focus));
        QTest::keyClick(focus, Qt::Key_F7);
        QCOMPARE(dialog.keys(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void recipeEditorRefusesAndKeeps()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        RecipeStore store(rig.db.writes());
        RecipeEditor editor(store, rig.dialogs, QStringLiteral("Orvalen 测试"));
        editor.newRecipe();
        editor.nameEdit()->setText(QStringLiteral("我的方案"));
        editor.steps()->item(0, 1)->setText(QStringLiteral("0")); // listen 0 times
        QVERIFY(!editor.saveRecipe());
        QVERIFY(rig.dialogs.messages().value(0).contains(QStringLiteral("遍数")));
        editor.steps()->item(0, 1)->setText(QStringLiteral("2"));
        QVERIFY(editor.saveRecipe());
        QCOMPARE(store.load().value(0).steps.value(0), RecipeStep::listen(2));
        // Built-in ones are read-only, but can be copied into one's own.
        editor.select(QStringLiteral("跟读"));
        QVERIFY(editor.nameEdit()->isReadOnly());
        editor.copyRecipe();
        QVERIFY(!editor.nameEdit()->isReadOnly());
        QVERIFY(editor.saveRecipe());
        const QString copy = QStringLiteral("跟读 副本");
        QCOMPARE(store.load().size(), 2);
        QCOMPARE(store.load()[1].name, copy); // by name: 我 before 跟
        QCOMPARE(store.load()[1].steps, builtInRecipes()[0].steps);
        editor.select(copy);
        rig.dialogs.messageAnswers.push_back(MsgAnswer::No);
        editor.deleteRecipe();
        QCOMPARE(store.load().size(), 2);
        rig.dialogs.messageAnswers.push_back(MsgAnswer::Yes);
        editor.deleteRecipe();
        QCOMPARE(store.load().size(), 1);
        QCOMPARE(store.load()[0].name, QStringLiteral("我的方案"));
    }
};

QTEST_MAIN(TestPracticeWindow)
#include "tst_practicewindow.moc"
