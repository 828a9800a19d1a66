// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "review/fsrs.h"

#include <QTest>
#include <QTimeZone>

using namespace orvalen::review;

// Registering Rating and CardState as metatypes lets them be used as QTest data columns and read
// back with QFETCH.
Q_DECLARE_METATYPE(Rating)
Q_DECLARE_METATYPE(CardState)

namespace {

// A fixed UTC instant, so that due dates and elapsed days come out the same whatever the zone of
// the machine running the tests.
const QDateTime kStart(QDate(2022, 12, 29), QTime(12, 30), QTimeZone::utc());

// Uses an absolute tolerance because stability and difficulty are doubles that pass through
// several floating-point steps, so exact equality would be brittle.
bool near(double a, double b, double within)
{
    return std::abs(a - b) <= within;
}

} // namespace

class TestFsrs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The model's published vectors with its default weights.
    void firstRating_data()
    {
        QTest::addColumn<Rating>("rating");
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        QTest::addColumn<int>("days");
        QTest::addColumn<CardState>("state");
        // On a first rating, Again, Hard and Good all leave the card Learning with 0 scheduled
        // days; only Easy sends it straight to Review, here with 16 days.
        QTest::newRow("again") << Rating::Again << 0.40255 << 7.1949 << 0 << CardState::Learning;
        QTest::newRow("hard") << Rating::Hard << 1.18385 << 6.48830527 << 0 << CardState::Learning;
        QTest::newRow("good") << Rating::Good << 3.173 << 5.28243442 << 0 << CardState::Learning;
        QTest::newRow("easy") << Rating::Easy << 15.69105 << 3.22450159 << 16 << CardState::Review;
    }
    void firstRating()
    {
        QFETCH(Rating, rating);
        // A default CardSchedule is an unseen card, and Fsrs() uses the default weights.
        const CardSchedule c = rate(Fsrs(), CardSchedule{}, rating, kStart);
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        QFETCH(int, days);
        QFETCH(CardState, state);
        // Stability is held to 1e-9 and difficulty more loosely to 1e-6; the message prints 12
        // significant digits, so a failure shows the actual value.
        QVERIFY2(near(c.memory.stability, stability, 1e-9), qPrintable(QString::number(c.memory.stability, 'g', 12)));
        QVERIFY2(near(c.memory.difficulty, difficulty, 1e-6),
                 qPrintable(QString::number(c.memory.difficulty, 'g', 12)));
        QCOMPARE(c.scheduledDays, days);
        QCOMPARE(c.state, state);
        QCOMPARE(c.reps, 1);
        // Even with 0 scheduled days the due time must lie strictly after the rating, so a short
        // step never makes the card due at the same instant.
        QVERIFY(c.due > kStart);
    }

    // Each card reviewed the moment it falls due, the intervals it gets.
    void intervalHistory()
    {
        const QList<Rating> ratings = {Rating::Good, Rating::Good,  Rating::Good,  Rating::Good, Rating::Good,
                                       Rating::Good, Rating::Again, Rating::Again, Rating::Good, Rating::Good,
                                       Rating::Good, Rating::Good,  Rating::Good};
        // A 0 marks a short learning or relearning step; after the two Agains the intervals start
        // small again (7) and grow from there.
        const QList<int> expected = {0, 4, 14, 44, 125, 328, 0, 0, 7, 16, 34, 71, 142};
        const Fsrs fsrs;
        CardSchedule card;
        QDateTime now = kStart;
        QList<int> intervals;
        for (Rating r : ratings) {
            card = rate(fsrs, card, r, now);
            intervals << card.scheduledDays;
            // Each rating is given exactly at the previous due time, so the time elapsed always
            // equals the interval just scheduled.
            now = card.due;
        }
        QCOMPARE(intervals, expected);
        // Two Agains give only one lapse: the first falls on a card in Review, and the second
        // comes the same day, after a 0-day step.
        QCOMPARE(card.lapses, 1);
    }

    // The memory after Again and Good in the short steps, Good again that
    // day, then Good after 1, 3, 8 and 21 days.
    void memoryAfterASequence()
    {
        const Fsrs fsrs;
        const QList<std::pair<Rating, int>> steps = {{Rating::Again, 0}, {Rating::Good, 0}, {Rating::Good, 0},
                                                     {Rating::Good, 1},  {Rating::Good, 3}, {Rating::Good, 8},
                                                     {Rating::Good, 21}};
        CardSchedule card;
        QDateTime now = kStart;
        for (const auto &[rating, days] : steps) {
            // addDays accumulates, so each count is measured from the previous review, not from
            // kStart; the last Good falls 33 days after the start.
            now = now.addDays(days);
            card = rate(fsrs, card, rating, now);
        }
        QCOMPARE(card.state, CardState::Review);
        QVERIFY2(near(card.memory.stability, 48.4848, 5e-5),
                 qPrintable(QString::number(card.memory.stability, 'g', 10)));
        QVERIFY2(near(card.memory.difficulty, 7.0866, 5e-5),
                 qPrintable(QString::number(card.memory.difficulty, 'g', 10)));
    }

    void retrievabilityAtStabilityIsTheRetention()
    {
        const Fsrs fsrs;
        for (double s : {0.5, 3.0, 40.0, 900.0}) {
            // When the elapsed days (first argument) equal the stability, retrievability is the
            // 0.9 retention, whatever the stability.
            QVERIFY(near(fsrs.retrievability(s, s), 0.9, 1e-12));
            QCOMPARE(fsrs.retrievability(0, s), 1.0);
            QVERIFY(fsrs.retrievability(2 * s, s) < 0.9);
        }
        // With retention 0.9 the interval is the stability rounded to whole days: 10.2 gives 10.
        QCOMPARE(Fsrs(FsrsParameters{.desiredRetention = 0.9}).intervalDays(10.2), 10);
        QCOMPARE(Fsrs().intervalDays(0.2), 1);     // never less than a day
        QCOMPARE(Fsrs().intervalDays(1e9), 36500); // nor more than the maximum
        // A lower desired retention lets the memory fade further, so the interval grows beyond the
        // stability.
        QVERIFY(Fsrs(FsrsParameters{.desiredRetention = 0.8}).intervalDays(10) > 10);
    }

    // Under review, Hard never gives more days than Good, Easy always more.
    void ratingsKeepTheirOrder_data()
    {
        QTest::addColumn<double>("stability");
        QTest::addColumn<double>("difficulty");
        // late is the number of days between the card's last review and the rating.
        QTest::addColumn<int>("late");
        QTest::newRow("young, on time") << 1.0 << 5.0 << 1;
        QTest::newRow("young, hard") << 0.5 << 10.0 << 1;
        QTest::newRow("mature, early") << 200.0 << 3.0 << 10;
        QTest::newRow("mature, very late") << 20.0 << 8.0 << 400;
    }
    void ratingsKeepTheirOrder()
    {
        QFETCH(double, stability);
        QFETCH(double, difficulty);
        QFETCH(int, late);
        CardSchedule card;
        card.state = CardState::Review;
        card.memory = {stability, difficulty};
        // lastReview is set so that the elapsed days are counted from kStart to now.
        card.lastReview = kStart;
        const QDateTime now = kStart.addDays(late);
        // Each rating is applied to the same unchanged card, so only the rating differs between
        // the three results.
        const int hard = rate(Fsrs(), card, Rating::Hard, now).scheduledDays;
        const int good = rate(Fsrs(), card, Rating::Good, now).scheduledDays;
        const int easy = rate(Fsrs(), card, Rating::Easy, now).scheduledDays;
        QVERIFY2(1 <= hard && hard < good && good < easy,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(hard).arg(good).arg(easy)));
        const CardSchedule again = rate(Fsrs(), card, Rating::Again, now);
        QCOMPARE(again.state, CardState::Relearning);
        QCOMPARE(again.lapses, 1);
        QVERIFY(again.memory.stability < stability);
        // Again from Review schedules the card back within the same calendar day.
        QCOMPARE(again.due.date(), now.date()); // back the same day
    }

    // Days are counted by the calendar of the clock's zone, and a clock set
    // back counts as the same day, never a negative one.
    void elapsedDaysByTheCalendar_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<int>("days");
        const QTimeZone shanghai("Asia/Shanghai");
        QTest::newRow("same minute") << kStart << kStart << 0;
        QTest::newRow("late evening to early morning") << QDateTime(QDate(2026, 3, 1), QTime(23, 50), shanghai)
                                                       << QDateTime(QDate(2026, 3, 2), QTime(0, 10), shanghai) << 1;
        // 15:50 UTC on 1 March is 23:50 in Shanghai; the expected 1 holds only when both times are
        // counted in Shanghai, since in UTC both fall on 1 March.
        QTest::newRow("stored in UTC, counted in Shanghai")
            << QDateTime(QDate(2026, 3, 1), QTime(15, 50), QTimeZone::utc())
            << QDateTime(QDate(2026, 3, 2), QTime(0, 10), shanghai) << 1;
        // Only 47 hours pass, but two calendar days do, because 29 February lies between.
        QTest::newRow("over a leap day") << QDateTime(QDate(2028, 2, 28), QTime(9, 0), QTimeZone::utc())
                                         << QDateTime(QDate(2028, 3, 1), QTime(8, 0), QTimeZone::utc()) << 2;
        // A negative difference is clamped to 0.
        QTest::newRow("clock set back") << kStart << kStart.addDays(-30) << 0;
        QTest::newRow("asleep for a month") << kStart << kStart.addDays(31) << 31;
    }
    void elapsedDaysByTheCalendar()
    {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(int, days);
        QCOMPARE(elapsedDays(from, to), days);
    }

    void aClockSetBackIsASameDayReview()
    {
        const Fsrs fsrs;
        CardSchedule card =
            rate(fsrs, rate(fsrs, CardSchedule{}, Rating::Good, kStart), Rating::Good, kStart.addSecs(600));
        // Rated three days before its own last review, the card must still get a finite, positive
        // stability.
        const CardSchedule back = rate(fsrs, card, Rating::Good, kStart.addDays(-3));
        QVERIFY(std::isfinite(back.memory.stability) && back.memory.stability > 0);
        // The rating is treated exactly as one given after 0 elapsed days.
        QCOMPARE(back.memory.stability, fsrs.next(card.memory, 0, Rating::Good).stability);
        QCOMPARE(back.memory.stability, card.memory.stability); // recall at once adds nothing
    }
};

// QTEST_GUILESS_MAIN runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestFsrs)
#include "tst_fsrs.moc"
