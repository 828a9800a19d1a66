// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// 1. Today's session from 30,000 cards beside 1,000,000 practice log rows:
//    the time to read the cards due and compose the session, and to count
//    what is due for the window's title (median of 20 runs; goal: session
//    under 50 ms).
//    The progress window's figures from the same database: the first
//    opening, which counts every day of the log once, and the openings
//    after it, which read the closed days from learner.db (median of 5;
//    goal: under 300 ms).
// 2. The size of learner.db after a year of daily practice: 60 log rows and
//    50 reviews a day, 20 new cards a day.
//
// Usage: bench_review
#include "learner/learnerdb.h"
#include "review/progressfigures.h"
#include "review/reviewcards.h"
#include "review/sessioncomposer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>

using namespace orvalen;
using namespace orvalen::review;

namespace {

QTextStream out(stdout);
const QDateTime kToday(QDate(2026, 12, 13), QTime(9, 0), QTimeZone::utc());

QString at(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

void fill(QSqlDatabase db, int cards, int logRows)
{
    // A fixed seed gives every run the same cards and due dates, so timings compare across builds;
    // one transaction wraps all inserts, since committing each of 1,030,000 rows apart would time
    // the disk instead.
    QRandomGenerator random(7);
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO review_cards (course, sentence, added, state, due, stability, difficulty, "
                             "scheduled_days, reps, last_review) VALUES (?, ?, ?, 2, ?, ?, 5.0, ?, 3, ?)"));
    for (int i = 0; i < cards; ++i) {
        // Each card gets an interval of 1 to 200 days and a last review 0 to days+29 days back, so
        // its due date falls between 29 days ago and days ahead; for example, days 10 and a draw
        // of 35 make it due 25 days ago, and a draw of 3 makes it due in 7 days.
        const int days = 1 + random.bounded(200);
        const QDateTime last = kToday.addDays(-random.bounded(days + 30));
        // Every third card (i divisible by 3) belongs to course 365 and the rest to 900; sentence
        // numbers i+1 never repeat.
        q.addBindValue(i % 3 == 0 ? QStringLiteral("365") : QStringLiteral("900"));
        q.addBindValue(i + 1);
        q.addBindValue(at(last.addDays(-30)));
        q.addBindValue(at(last.addDays(days)));
        q.addBindValue(double(days));
        q.addBindValue(days);
        q.addBindValue(at(last));
        q.exec();
    }
    q.prepare(QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) "
                             "VALUES (?, '900', ?, 'listen', 1.0, NULL, ?)"));
    for (int i = 0; i < logRows; ++i) {
        // One log row every 30 seconds going back from kToday: 1,000,000 rows cover about 347
        // days, and row and sentence cycle through 1 to 900.
        q.addBindValue(at(kToday.addSecs(-qint64(i) * 30)));
        q.addBindValue(1 + i % 900);
        q.addBindValue(1 + i % 900);
        q.exec();
    }
    db.commit();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    // Sorting a copy and taking index size/2 gives the upper of the two middle values for an even
    // count; an empty list gives 0.
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        if (!db.open().usable())
            return 1;
        fill(db.database(), 30000, 1000000);
        ReviewCards cards(db.database());
        QList<double> session;
        QList<double> count;
        int items = 0;
        // Each run times reading at most 2 × 200 due cards, counting all due cards and composing
        // the session together, then times the count alone as the title would.
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer t;
            t.start();
            SessionInput in;
            in.dailyLimit = 200;
            in.due = cards.dueBy(endOfDay(kToday), 2 * in.dailyLimit);
            in.dueTotal = cards.dueCount(endOfDay(kToday));
            const Session s = composeSession(in);
            // Nanoseconds divided by 1e6 keep fractions of a millisecond.
            session << t.nsecsElapsed() / 1e6;
            items = int(s.items.size());
            t.restart();
            cards.dueCount(endOfDay(kToday));
            count << t.nsecsElapsed() / 1e6;
        }
        out << "session from 30000 cards, 1000000 log rows: " << median(session) << " ms (" << items
            << " sentences); due count: " << median(count) << " ms\n";
        QList<double> progress;
        ProgressFigures figures;
        double first = 0;
        // Run 0 is the first opening and goes to `first`; runs 1 to 5 each append to `progress`,
        // whose median is the reopening time. Every calculator gets a clock that returns kToday,
        // so "today" does not move between runs.
        for (int run = 0; run < 6; ++run) {
            QElapsedTimer t;
            t.start();
            figures = ProgressCalculator(db.database(), [] {
                          return kToday;
                      }).figures({{QStringLiteral("900"), 900}, {QStringLiteral("365"), 366}});
            (run == 0 ? first : progress.emplace_back()) = t.nsecsElapsed() / 1e6;
        }
        out << "progress figures from the same: first opening " << first << " ms, then " << median(progress) << " ms ("
            << figures.minutesByDay.size() << " days practised, longest run " << figures.longestRun << ")\n";
    }
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        if (!db.open().usable())
            return 1;
        ReviewCards cards(db.database());
        QSqlQuery q(db.database());
        int next = 1;
        // A year of days, each in its own transaction: 20 new cards enrolled, up to 50 due cards
        // rated Good and 60 listens 20 seconds apart.
        for (int day = 0; day < 365; ++day) {
            const QDateTime morning = kToday.addDays(day - 365);
            db.database().transaction();
            QList<SentenceKey> fresh;
            for (int i = 0; i < 20; ++i)
                fresh << SentenceKey{QStringLiteral("900"), next++};
            cards.enrolAll(fresh, morning);
            SessionInput in;
            in.due = cards.dueBy(endOfDay(morning));
            in.dailyLimit = 50;
            for (const SessionItem &item : composeSession(in).items)
                cards.review(item.key, Rating::Good, morning);
            q.prepare(QStringLiteral("INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) "
                                     "VALUES (?, '900', ?, 'listen', 1.0, NULL, ?)"));
            for (int i = 0; i < 60; ++i) {
                q.addBindValue(at(morning.addSecs(i * 20)));
                q.addBindValue(i + 1);
                q.addBindValue(i + 1);
                q.exec();
            }
            db.database().commit();
        }
        // TRUNCATE moves the write-ahead log into the main file and empties it, so the size of
        // db.path() holds all that was written.
        QSqlQuery(db.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        out << "learner.db after a year of daily practice: " << QFileInfo(db.path()).size() / 1024 << " KiB\n";
    }
    return 0;
}
