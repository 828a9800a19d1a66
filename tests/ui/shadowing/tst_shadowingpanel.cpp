// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// The shadowing panel with a fake host: takes listed, played, kept over a
// restart, deleted (after a question, from the keyboard and the list's
// menu), compared at the model's loudness; the take just kept is the one T
// and C act on; takes without speech are not kept; clicks on the
// comparison view.
#include "analysis/comparison.h"
#include "analysis/loudness.h"
#include "learner/takeverdict.h"
#include "shadowingfixture.h"
#include "ui/practice/comparisoncanvas.h"
#include "ui/practice/comparisonview.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <cmath>

using namespace orvalen;
using namespace orvalen::test;

namespace {
// Saves a take through the panel and waits until it is listed.
bool saveAndWait(ShadowingPanel &panel, const TakeAudio &take)
{
    // The spy exists before keepTake, so a takesChanged sent at once is not missed. A take that is
    // refused never sends it, so the wait times out after 5 s and the result is false.
    QSignalSpy changed(&panel.session(), &TakeSession::takesChanged);
    panel.session().keepTake(take);
    return changed.wait(5000);
}

TakeAudio silence(double seconds, double noiseAmplitude)
{
    TakeAudio take;
    take.sampleRate = 44100;
    take.samples.resize(std::size_t(seconds * take.sampleRate));
    std::uint32_t state = 1;
    for (auto &s : take.samples) {
        // A linear congruential step whose unsigned arithmetic wraps modulo 2^32. The top 24 bits
        // over 2^24 give [0, 1), and minus 0.5 gives [-0.5, 0.5). With noiseAmplitude 0.001,
        // samples stay within about ±16.
        state = state * 1664525u + 1013904223u;
        s = std::int16_t(std::lround(noiseAmplitude * 32767.0 * (double(state >> 8) / double(1u << 24) - 0.5)));
    }
    return take;
}

QStringList actionTexts(const QWidget *widget)
{
    QStringList texts;
    // Separators are skipped and '&' mnemonic markers are removed, so an index into this list can
    // differ from an index into widget->actions().
    for (const QAction *a : widget->actions())
        if (!a->isSeparator())
            texts << QString(a->text()).remove(QLatin1Char('&'));
    return texts;
}
} // namespace

// Catches what the panel asks the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public Q_SLOTS:
    // QDesktopServices calls this slot by the name "open" given to setUrlHandler, which is why it
    // must stay a slot with this exact name and signature.
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

class TestShadowingPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takeIsListedPlayedKeptAndDeleted()
    {
        ShadowingFixture fixture;
        QString takePath;
        {
            auto panel = fixture.makePanel();
            // The first panel lives only inside this block. Its room, and with it the session,
            // stays owned by the fixture.
            QVERIFY(saveAndWait(*panel, voiceLike(1.2, 0.2)));
            QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
            QCOMPARE(panel->takeList()->topLevelItem(0)->text(1), QStringLiteral("1.2 秒"));
            panel->session().playTake();
            // Playing a take starts the file at position 0, and FakePlayback records the path.
            QCOMPARE(fixture.playback.calls, QStringList{QStringLiteral("file@0")});
            takePath = fixture.playback.files.last();
            QVERIFY(QFile::exists(takePath));
            QVERIFY(takePath.startsWith(fixture.takesFolder()));
        }
        // As after a restart: a new panel over the same database and folder.
        auto panel = fixture.makePanel();
        QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
        panel->takeList()->setCurrentItem(panel->takeList()->topLevelItem(0));
        // The star goes to the current item, which was just selected in the list.
        panel->session().toggleStar();
        QCOMPARE(panel->takeList()->topLevelItem(0)->text(2), QStringLiteral("★"));
        // ScriptedDialogs answers the confirmation with Yes, and the following lines check that
        // exactly one question was asked, the row disappeared and the file is gone.
        fixture.dialogs.messageAnswers = {MsgAnswer::Yes};
        panel->deleteSelectedTake();
        QCOMPARE(fixture.dialogs.calls.size(), 1);
        QCOMPARE(panel->takeList()->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(takePath));
        // Another sentence has its own (empty) list.
        ShadowingSentence other = fixture.sentence();
        // A different row and id give a different sentence key, so none of the takes kept so far
        // belong to it.
        other.row = 4;
        other.id = 18;
        panel->session().setSentence(other);
        QCOMPARE(panel->takeList()->topLevelItemCount(), 0);
    }

    void missingFileIsShownNotPlayed()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        QVERIFY(saveAndWait(*panel, voiceLike(0.5, 0.2)));
        panel->takeList()->setCurrentItem(panel->takeList()->topLevelItem(0));
        panel->session().playTake();
        // The store still lists the take, but its file is now gone.
        QVERIFY(QFile::remove(fixture.playback.files.last()));
        // Cleared so that the checks below see only what the reopened panel asks to play.
        fixture.playback.calls.clear();

        auto reopened = fixture.makePanel();
        QTreeWidgetItem *item = reopened->takeList()->topLevelItem(0);
        QVERIFY(item->text(0).contains(QStringLiteral("文件不见了")));
        reopened->takeList()->setCurrentItem(item);
        // Asking twice shows that repeated attempts also never reach playback.
        reopened->session().playTake();
        reopened->session().playTake();
        QVERIFY(fixture.playback.calls.isEmpty());
        // The list shows the take greyed; the panel says the same of it.
        QCOMPARE(reopened->message(), QStringLiteral("这遍录音的文件不见了，无法播放。"));
        QSignalSpy ended(&reopened->session(), &TakeSession::compareEnded);
        // Comparing a take whose file is missing still ends with compareEnded within 2 s, and the
        // message names the missing file again.
        reopened->session().compareTake();
        QVERIFY(ended.wait(2000));
        QVERIFY(reopened->message().contains(QStringLiteral("文件不见了")));
        QVERIFY(fixture.playback.calls.isEmpty());
    }

    // A second take kept while the first is selected: the new one is
    // selected, T plays it and C compares it (not the old one).
    void takeJustKeptIsTheOneInHand()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        QVERIFY(saveAndWait(*panel, voiceLike(1.0, 0.2)));
        // The first take is selected so that the test shows that keeping a new take moves the
        // selection away from it.
        panel->takeList()->setCurrentItem(panel->takeList()->topLevelItem(0));
        QVERIFY(saveAndWait(*panel, voiceLike(2.5, 0.2)));
        QCOMPARE(panel->takeList()->topLevelItemCount(), 2);
        QCOMPARE(panel->takeList()->currentItem()->text(1), QStringLiteral("2.5 秒"));
        // The newest take for this sentence's key is the 2.5 s one. Its path must be what T plays.
        const auto newest = fixture.store().lastTake(fixture.sentence().key());
        QVERIFY(newest);

        panel->session().playTake();
        QCOMPARE(fixture.playback.files.last(), newest->path);
        QSignalSpy shown(&panel->session(), &TakeSession::comparisonShown);
        panel->session().compareTake();
        QVERIFY(shown.wait(10000));
        // This signals that the model finished playing, after which the session plays the matched
        // take. A length near 2.5 s, not 1.0 s, shows that C compared the new take.
        panel->session().playbackFinished(); // the model has been heard: the matched take follows
        QString error;
        const auto compared = decodeMono(fixture.playback.files.last(), 0, -1, &error);
        QVERIFY2(compared, qPrintable(error));
        QVERIFY2(std::abs(compared->seconds() - 2.5) < 0.05, qPrintable(QString::number(compared->seconds())));
    }

    void takeWithoutSpeechIsNotKept_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("noise");
        // Exact zeros for 4.3 s, and 7.5 s of noise peaking around ±16 levels. Neither holds
        // speech.
        QTest::newRow("4.3 s of digital silence") << 4.3 << 0.0;
        QTest::newRow("7.5 s of a quiet room") << 7.5 << 0.001;
    }

    void takeWithoutSpeechIsNotKept()
    {
        QFETCH(double, seconds);
        QFETCH(double, noise);
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        // Both spies are made before keepTake. takeSettled must come even for a refused take,
        // while takesChanged must never come.
        QSignalSpy settled(&panel->session(), &TakeSession::takeSettled);
        QSignalSpy changed(&panel->session(), &TakeSession::takesChanged);
        panel->session().keepTake(silence(seconds, noise));
        QVERIFY(settled.wait(10000));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(panel->takeList()->topLevelItemCount(), 0);
        QCOMPARE(panel->message(), refusalMessage(TakeRefusal::NoSpeech));
        // A refused take leaves no file behind in the takes folder.
        QVERIFY(QDir(fixture.takesFolder()).entryList(QDir::Files).isEmpty());
    }

    // The chooser lists the server's default (named after its source now)
    // and its sources; a choice made from the keyboard is told.
    void microphoneChooser()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        const SoundSources sources{true,
                                   {{QStringLiteral("mic"), QStringLiteral("Built-in")},
                                    {QStringLiteral("usb"), QStringLiteral("USB headset")}},
                                   QStringLiteral("usb")};
        // "mic" is the stored choice, while the sources name "usb" as the server's default.
        panel->session().setMicrophones(sources, QStringLiteral("mic"));
        QComboBox *chooser = panel->microphoneChooser();
        QCOMPARE(chooser->count(), 3);
        // Entry 0 stands for the server default and shows the default source's name, followed by
        // one entry per source.
        QCOMPARE(chooser->itemText(0), QStringLiteral("系统默认（USB headset）"));
        QCOMPARE(chooser->currentText(), QStringLiteral("Built-in"));
        QVERIFY(!chooser->accessibleName().isEmpty());

        QSignalSpy chosen(&panel->session(), &TakeSession::microphoneChosen);
        panel->show();
        // Key clicks only reach the chooser once the window is shown and active.
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        chooser->setFocus();
        // Down moves from "Built-in" (index 1) to "USB headset" (index 2), which emits that
        // source's id.
        QTest::keyClick(chooser, Qt::Key_Down);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0][0].toString(), QStringLiteral("usb"));
        QTest::keyClick(chooser, Qt::Key_Home);
        // Home selects the default entry, which is announced as an empty id.
        QCOMPARE(chosen.last()[0].toString(), QString());
        // The list anew (a device plugged in) keeps the choice.
        panel->session().setMicrophones(sources, QString());
        QCOMPARE(chooser->currentIndex(), 0);
    }

    // Delete asks first; the list's menu plays, stars, deletes and opens
    // the folder.
    void deleteKeyAndTheListsMenu()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        QVERIFY(saveAndWait(*panel, voiceLike(0.8, 0.2)));
        QTreeWidget *list = panel->takeList();
        panel->show();
        QVERIFY(QTest::qWaitForWindowActive(panel.get()));
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));

        // Answering No leaves the take listed. The question offers Yes and No and names the take's
        // length.
        fixture.dialogs.messageAnswers = {MsgAnswer::No};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(fixture.dialogs.calls.size(), 1);
        QCOMPARE(fixture.dialogs.calls[0].buttons, MsgButtons::YesNo);
        QVERIFY(fixture.dialogs.calls[0].text.contains(QStringLiteral("0.8 秒")));
        QCOMPARE(list->topLevelItemCount(), 1);

        // With ActionsContextMenu the right-click menu is built from the list's actions, so
        // triggering them does what the menu would do.
        QCOMPARE(list->contextMenuPolicy(), Qt::ActionsContextMenu);
        QCOMPARE(actionTexts(list),
                 (QStringList{QStringLiteral("播放(P)"), QStringLiteral("星标(S)"), QStringLiteral("删除(D)…"),
                              QStringLiteral("打开录音所在的文件夹(O)")}));
        list->actions()[0]->trigger();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
        list->actions()[1]->trigger();
        QCOMPARE(list->topLevelItem(0)->text(2), QStringLiteral("★"));
        UrlCatcher catcher;
        // Opening file URLs is diverted to the catcher so that no real file manager opens. The
        // handler is unset right away so later tests are unaffected.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        // Index 4 is the folder action. actionTexts has only four entries because a separator sits
        // among the actions.
        list->actions()[4]->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl::fromLocalFile(fixture.takesFolder())});

        const QString file = fixture.playback.files.last();
        fixture.dialogs.messageAnswers = {MsgAnswer::Yes};
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(fixture.dialogs.calls.size(), 2);
        QCOMPARE(list->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(file));
        // With the list empty, the delete action (index 2) is disabled.
        QVERIFY(!list->actions()[2]->isEnabled());
    }

    void comparePlaysModelThenTakeAtTheModelsLoudness()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        // Quiet, and a little slower than the model.
        QVERIFY(saveAndWait(*panel, voiceLike(1.8, 0.03)));
        QSignalSpy shown(&panel->session(), &TakeSession::comparisonShown);
        panel->session().compareTake();
        QVERIFY(shown.wait(10000));
        // Until the model is reported finished, only the model has been asked for, from its
        // position 0.
        QCOMPARE(fixture.playback.calls, QStringList{QStringLiteral("model@0")});
        panel->session().playbackFinished();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
        const QString matched = fixture.playback.files.last();

        QString error;
        const auto model = decodeMono(fixture.sentence().audioPath, 0, 250, &error);
        const auto take = decodeMono(matched, 0, -1, &error);
        QVERIFY2(model && take, qPrintable(error));
        // After matching, the played copy's integrated loudness is within 0.5 of the model's.
        QVERIFY(std::abs(*integratedLoudness(*model) - *integratedLoudness(*take)) < 0.5);
        QVERIFY(panel->comparisonView()->isVisibleTo(panel.get()));
        const auto labels = panel->comparisonView()->findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [](QLabel *l) { return l->text().contains(QStringLiteral("比原声慢")); }));
    }

    void clicksPlayEitherFileFromThere()
    {
        ShadowingFixture fixture;
        QString error;
        auto model = decodeMono(fixture.sentence().audioPath, 0, 250, &error);
        QVERIFY(model);
        MonoSignal take = *model;
        // Inserting sampleRate zeros at the front delays the take's voice by exactly one second.
        take.samples.insert(take.samples.begin(), std::size_t(take.sampleRate), 0.0f); // a second late
        auto comparison = std::make_shared<Comparison>(compareSignals(*model, take));
        ComparisonView view;
        view.resize(600, 240);
        // The model path is given with the sentence's start 1000, which click positions on the
        // model are added to. Take positions start at 0.
        view.setComparison(comparison, QStringLiteral("model.sec"), 1000, QStringLiteral("take.flac"));
        // A screen reader reads each number with its name, not the name alone.
        for (QLabel *value : view.findChildren<QLabel *>()) {
            // Empty labels and those ending in the full-width colon are captions. Only value
            // labels are checked.
            if (value->text().isEmpty() || value->text().endsWith(QStringLiteral("：")))
                continue; // a caption
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(value);
            QVERIFY2(a && a->text(QAccessible::Name).contains(value->text()), qPrintable(value->text()));
        }
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy play(&view, &ComparisonView::playRequested);
        ComparisonCanvas *canvas = view.canvas();
        // The middle of the model's voice, 1.25 s into the sentence.
        const int x = int(1.25 / model->seconds() * canvas->width());
        // A click near the top picks the model lane and a click near the bottom picks the take
        // lane.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, 10));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, canvas->height() - 10));
        QCOMPARE(play.size(), 2);
        QCOMPARE(play[0][0].toString(), QStringLiteral("model.sec"));
        // The model position is 1000 plus 125 hundredths for 1.25 s. The tolerance of 2 allows for
        // pixel rounding.
        QVERIFY(std::abs(play[0][1].toInt() - (1000 + 125)) <= 2);
        QCOMPARE(play[1][0].toString(), QStringLiteral("take.flac"));
        // The take's voice is one second late, so the model's 1.25 s matches the take at 2.25 s,
        // which is 225.
        QVERIFY2(std::abs(play[1][1].toInt() - 225) <= 3, qPrintable(QString::number(play[1][1].toInt())));
        // And from the keyboard.
        canvas->setFocus();
        // From the keyboard, Up followed by Return plays from the model file.
        QTest::keyClick(canvas, Qt::Key_Up);
        QTest::keyClick(canvas, Qt::Key_Return);
        QCOMPARE(play.size(), 3);
        QCOMPARE(play[2][0].toString(), QStringLiteral("model.sec"));
    }
};

// QTEST_MAIN rather than the GUI-less form, because the panel and view are widgets and need a
// QApplication.
QTEST_MAIN(TestShadowingPanel)
#include "tst_shadowingpanel.moc"
