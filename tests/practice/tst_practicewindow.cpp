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
#include "learner/recipestore.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QListView>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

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
    PracticeMaterial c900{QStringLiteral("900"), QStringLiteral("英语900句"),
                          {sentence("900", 1, 0, 150, "Good morning.", "早上好。"),
                           sentence("900", 2, 150, 400, "Where is the station?", "车站在哪里？", true),
                           sentence("900", 3, 400, 700, "Thank you very much.", "非常感谢。")}};
    PracticeMaterial c365{QStringLiteral("365"), QStringLiteral("每日一句"),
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
            engine, clock, dialogs, QStringLiteral("Orvalen 测试"), &db,
            [this](const PracticeSentence &s, bool mark) {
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
        {
            Rig rig(dir.path());
            rig.window->resize(700, 520);
            rig.key(Qt::Key_Equal, Qt::ControlModifier);
            rig.key(Qt::Key_Right);
            rig.key(Qt::Key_Down);
            rig.key(Qt::Key_H);
            rig.window->close();
        }
        Rig rig(dir.path());
        QCOMPARE(rig.window->size(), QSize(700, 520));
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
        const auto entries = PracticeLog(rig.db.database()).entries();
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].event.kind, QStringLiteral("dictation"));
        QCOMPARE(*entries[0].event.result, 75.0);
    }

    void recipeEditorRefusesAndKeeps()
    {
        QTemporaryDir dir;
        Rig rig(dir.path());
        RecipeStore store(rig.db.database());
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
