// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"
#include "review/reviewcards.h"
#include "review/sessioncomposer.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvalen;
using namespace orvalen::review;

namespace {

// A fixed UTC instant makes due dates and end-of-day cut-offs independent of when and where the
// tests run.
const QDateTime kNow(QDate(2026, 5, 10), QTime(9, 0), QTimeZone::utc());

SentenceKey key(const QString &course, qint64 id)
{
    return {course, id};
}

// The card is made a Review card due daysOverdue days before kNow. A larger number means more
// overdue, which is what the sessions order by.
ReviewCard dueCard(const SentenceKey &k, int daysOverdue)
{
    ReviewCard c;
    c.key = k;
    c.schedule.state = CardState::Review;
    c.schedule.due = kNow.addDays(-daysOverdue);
    return c;
}

// A session written as "d:900/1 n:900/5 s:365/130".
QString describe(const Session &s)
{
    QStringList out;
    for (const SessionItem &i : s.items) {
        // Any kind other than Due or New prints as "s". In these rows that is the sentence of the
        // day.
        const char *kind = i.kind == SessionItem::Kind::Due ? "d" : i.kind == SessionItem::Kind::New ? "n" : "s";
        out << QStringLiteral("%1:%2/%3").arg(QLatin1String(kind), i.key.course).arg(i.key.id);
    }
    return out.join(u' ');
}

} // namespace

class TestSessionComposer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // dueLater counts due cards held back by the limit. missing counts due cards whose sentence no
    // longer exists; they are kept out of dueLater.
    void composes_data()
    {
        QTest::addColumn<QList<ReviewCard>>("due");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("reviewedToday");
        QTest::addColumn<QList<SentenceKey>>("ahead");
        QTest::addColumn<int>("newPerDay");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("dueLater");
        QTest::addColumn<int>("missing");

        const QList<SentenceKey> ahead = {key("900", 5), key("900", 6), key("900", 7)};
        // The cards are 1, 9 and 4 days overdue, so they come out as import:3/2, then 900/3, then
        // 900/1. newPerDay 2 then takes 900/5 and 900/6 from ahead, and the day's sentence 365/130
        // comes last.
        QTest::newRow("most overdue first, then new, then the day's")
            << QList<ReviewCard>{dueCard(key("900", 1), 1), dueCard(key("import:3", 2), 9), dueCard(key("900", 3), 4)}
            << 50 << 0 << ahead << 2 << "d:import:3/2 d:900/3 d:900/1 n:900/5 n:900/6 s:365/130" << 0 << 0;
        QTest::newRow("nothing due") << QList<ReviewCard>{} << 50 << 0 << ahead << 1 << "n:900/5 s:365/130" << 0 << 0;
        // A limit of 2 over three due cards shows those 5 and 3 days overdue. The 1-day card
        // counts as dueLater 1.
        QTest::newRow("over the limit: the most overdue, the rest later")
            << QList<ReviewCard>{dueCard(key("900", 1), 1), dueCard(key("900", 2), 5), dueCard(key("900", 3), 3)} << 2
            << 0 << QList<SentenceKey>{} << 0 << "d:900/2 d:900/3 s:365/130" << 1 << 0;
        // Ten reviewed against a limit of 10 leaves no room, so the due card goes to dueLater. The
        // day's sentence is still shown.
        QTest::newRow("limit used up earlier today") << QList<ReviewCard>{dueCard(key("900", 1), 1)} << 10 << 10
                                                     << QList<SentenceKey>{} << 0 << "s:365/130" << 1 << 0;
        // exists is false only for the import:9 course, so that card is counted in missing, not
        // shown and not in dueLater.
        QTest::newRow("a card of a deleted course is kept aside")
            << QList<ReviewCard>{dueCard(key("import:9", 1), 3), dueCard(key("900", 1), 1)} << 50 << 0
            << QList<SentenceKey>{} << 0 << "d:900/1 s:365/130" << 0 << 1;
        // isCard is true only for 900/4, so it is skipped and the two new slots go to 900/5 and
        // 900/6.
        QTest::newRow("new sentences that are cards already are skipped")
            << QList<ReviewCard>{} << 50 << 0 << QList<SentenceKey>{key("900", 4), key("900", 5), key("900", 6)} << 2
            << "n:900/5 n:900/6 s:365/130" << 0 << 0;
        // With the day's sentence already due it appears once, as a due item. newPerDay 5 adds
        // nothing because ahead is empty.
        QTest::newRow("the day's sentence due already is not shown twice")
            << QList<ReviewCard>{dueCard(key("365", 130), 2)} << 50 << 0 << QList<SentenceKey>{} << 5 << "d:365/130"
            << 0 << 0;
    }
    void composes()
    {
        QFETCH(QList<ReviewCard>, due);
        QFETCH(int, limit);
        QFETCH(int, reviewedToday);
        QFETCH(QList<SentenceKey>, ahead);
        QFETCH(int, newPerDay);
        QFETCH(QString, expected);
        QFETCH(int, dueLater);
        QFETCH(int, missing);
        SessionInput in;
        in.due = due;
        in.dailyLimit = limit;
        in.reviewedToday = reviewedToday;
        in.courseAhead = ahead;
        in.newPerDay = newPerDay;
        // These lambdas are the same for every row; the rows steer them through the keys they use.
        in.isCard = [](const SentenceKey &k) { return k == key("900", 4); };
        in.exists = [](const SentenceKey &k) { return k.course != QLatin1String("import:9"); };
        in.sentenceOfDay = key("365", 130);
        const Session s = composeSession(in);
        QCOMPARE(describe(s), expected);
        QCOMPARE(s.dueLater, dueLater);
        QCOMPARE(s.missing, missing);
        // An empty session may take 0 minutes, but any session with items must estimate at least
        // one.
        QVERIFY(s.minutes >= (s.items.isEmpty() ? 0 : 1));
    }

    void ratingFromADictation_data()
    {
        QTest::addColumn<double>("score");
        QTest::addColumn<int>("rating");
        // The rows fix these points: 59.9 gives Again, 80 Hard, 92 Good and 100 Easy. Scores
        // between the listed points are not pinned.
        QTest::newRow("nothing right") << 0.0 << int(Rating::Again);
        QTest::newRow("half") << 59.9 << int(Rating::Again);
        QTest::newRow("most") << 80.0 << int(Rating::Hard);
        QTest::newRow("one slip") << 92.0 << int(Rating::Good);
        QTest::newRow("all right") << 100.0 << int(Rating::Easy);
    }
    void ratingFromADictation()
    {
        QFETCH(double, score);
        QFETCH(int, rating);
        QCOMPARE(int(proposedRating(score)), rating);
    }

    // 200 sentences marked on one day, a limit of 50 a day, every session
    // done in full: no day shows more than the limit, and every card that
    // falls due is shown on a later day if not on its own.
    void aDailyLimitLosesNothing()
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        QVERIFY(db.open().usable());
        ReviewCards cards(db.database());
        QList<SentenceKey> marked;
        for (int i = 1; i <= 200; ++i)
            marked << key(QStringLiteral("900"), i);
        // All 200 enter as new cards at kNow.
        QVERIFY(cards.enrolAll(marked, kNow));
        // Each is seen once and made a review card with a short interval.
        for (const SentenceKey &k : marked) {
            // Hard, then Good 900 seconds later, turns each into a review card.
            QVERIFY(cards.review(k, Rating::Hard, kNow));
            QVERIFY(cards.review(k, Rating::Good, kNow.addSecs(900)));
        }
        int shownTotal = 0;
        // Sixty mornings are simulated, each a day past kNow, reviewing whatever each session
        // shows.
        for (int day = 1; day <= 60; ++day) {
            const QDateTime morning = kNow.addDays(day);
            SessionInput in;
            in.dailyLimit = 50;
            // Only the first due cards are read; the rest are counted.
            in.due = cards.dueBy(endOfDay(morning), 60);
            // dueTotal counts every card due by day's end, including those beyond the 60 read.
            // This lets the composer report leftovers it never saw.
            in.dueTotal = cards.dueCount(endOfDay(morning));
            QVERIFY(in.due.size() <= 60);
            const Session s = composeSession(in);
            QVERIFY2(s.count(SessionItem::Kind::Due) <= 50, qPrintable(QString::number(day)));
            // No card is dropped: each due card is either shown today or counted in dueLater.
            QCOMPARE(s.count(SessionItem::Kind::Due) + s.dueLater, in.dueTotal);
            for (const SessionItem &i : s.items)
                QVERIFY(cards.review(i.key, Rating::Good, morning));
            shownTotal += s.count(SessionItem::Kind::Due);
            // Whatever was left over is still due: nothing slipped away.
            QCOMPARE(cards.dueCount(endOfDay(morning)), s.dueLater);
        }
        // Across the 60 days at least 200 due showings must have happened, one per marked card on
        // average.
        QVERIFY(shownTotal >= 200);
    }
};

// The moc include is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestSessionComposer)
#include "tst_sessioncomposer.moc"
