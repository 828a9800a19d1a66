// The shadowing panel with a fake host: takes listed, played, kept over a
// restart, deleted, compared at the model's loudness; clicks on the
// comparison view.
#include "analysis/comparison.h"
#include "analysis/loudness.h"
#include "shadowingfixture.h"
#include "ui/practice/comparisoncanvas.h"
#include "ui/practice/comparisonview.h"

#include <QAccessible>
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
    QSignalSpy changed(&panel, &ShadowingPanel::takesChanged);
    panel.saveTake(take);
    return changed.wait(5000);
}
} // namespace

class TestShadowingPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takeIsListedPlayedKeptAndDeleted()
    {
        ShadowingFixture fixture;
        QString takePath;
        {
            auto panel = fixture.makePanel();
            QVERIFY(saveAndWait(*panel, voiceLike(1.2, 0.2)));
            QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
            QCOMPARE(panel->takeList()->topLevelItem(0)->text(1), QStringLiteral("1.2 秒"));
            panel->playLastTake();
            QCOMPARE(fixture.playback.calls, QStringList{QStringLiteral("file@0")});
            takePath = fixture.playback.files.last();
            QVERIFY(QFile::exists(takePath));
            QVERIFY(takePath.startsWith(fixture.takesFolder()));
        }
        // As after a restart: a new panel over the same database and folder.
        auto panel = fixture.makePanel();
        QCOMPARE(panel->takeList()->topLevelItemCount(), 1);
        panel->takeList()->setCurrentItem(panel->takeList()->topLevelItem(0));
        panel->toggleStar();
        QCOMPARE(panel->takeList()->topLevelItem(0)->text(2), QStringLiteral("★"));
        panel->deleteSelectedTake();
        QCOMPARE(panel->takeList()->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(takePath));
        // Another sentence has its own (empty) list.
        ShadowingSentence other = fixture.sentence();
        other.row = 4;
        panel->setSentence(other);
        QCOMPARE(panel->takeList()->topLevelItemCount(), 0);
    }

    void missingFileIsShownNotPlayed()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        QVERIFY(saveAndWait(*panel, voiceLike(0.5, 0.2)));
        panel->takeList()->setCurrentItem(panel->takeList()->topLevelItem(0));
        panel->playSelectedTake();
        QVERIFY(QFile::remove(fixture.playback.files.last()));
        fixture.playback.calls.clear();

        auto reopened = fixture.makePanel();
        QTreeWidgetItem *item = reopened->takeList()->topLevelItem(0);
        QVERIFY(item->text(0).contains(QStringLiteral("文件不见了")));
        reopened->takeList()->setCurrentItem(item);
        reopened->playSelectedTake();
        reopened->playLastTake();
        QVERIFY(fixture.playback.calls.isEmpty());
        QVERIFY(!reopened->message().isEmpty());
    }

    void comparePlaysModelThenTakeAtTheModelsLoudness()
    {
        ShadowingFixture fixture;
        auto panel = fixture.makePanel();
        // Quiet, and a little slower than the model.
        QVERIFY(saveAndWait(*panel, voiceLike(1.8, 0.03)));
        QSignalSpy shown(panel.get(), &ShadowingPanel::comparisonShown);
        panel->compareTake();
        QVERIFY(shown.wait(10000));
        QCOMPARE(fixture.playback.calls, QStringList{QStringLiteral("model@0")});
        panel->playbackFinished();
        QCOMPARE(fixture.playback.calls.last(), QStringLiteral("file@0"));
        const QString matched = fixture.playback.files.last();

        QString error;
        const auto model = decodeMono(fixture.sentence().audioPath, 0, 250, &error);
        const auto take = decodeMono(matched, 0, -1, &error);
        QVERIFY2(model && take, qPrintable(error));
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
        take.samples.insert(take.samples.begin(), std::size_t(take.sampleRate), 0.0f); // a second late
        auto comparison = std::make_shared<Comparison>(compareSignals(*model, take));
        ComparisonView view;
        view.resize(600, 240);
        view.setComparison(comparison, QStringLiteral("model.sec"), 1000, QStringLiteral("take.flac"));
        // A screen reader reads each number with its name, not the name alone.
        for (QLabel *value : view.findChildren<QLabel *>()) {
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
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, 10));
        QTest::mouseClick(canvas, Qt::LeftButton, {}, QPoint(x, canvas->height() - 10));
        QCOMPARE(play.size(), 2);
        QCOMPARE(play[0][0].toString(), QStringLiteral("model.sec"));
        QVERIFY(std::abs(play[0][1].toInt() - (1000 + 125)) <= 2);
        QCOMPARE(play[1][0].toString(), QStringLiteral("take.flac"));
        QVERIFY2(std::abs(play[1][1].toInt() - 225) <= 3, qPrintable(QString::number(play[1][1].toInt())));
        // And from the keyboard.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Up);
        QTest::keyClick(canvas, Qt::Key_Return);
        QCOMPARE(play.size(), 3);
        QCOMPARE(play[2][0].toString(), QStringLiteral("model.sec"));
    }
};

QTEST_MAIN(TestShadowingPanel)
#include "tst_shadowingpanel.moc"
