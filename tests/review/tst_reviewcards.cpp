// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"
#include "learner/learnermigrations.h"
#include "review/reviewcards.h"
#include "review/reviewenrolment.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace orvalen;
using namespace orvalen::review;

namespace {

const QDateTime kMonday(QDate(2026, 3, 2), QTime(8, 0), QTimeZone::utc());

struct Journal : PracticeJournal {
    QList<PracticeEvent> events;
    void record(const PracticeEvent &e) override { events << e; }
};

QStringList rows(QSqlDatabase db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        return {QStringLiteral("error")};
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        out << fields.join(u'|');
    }
    return out;
}

} // namespace

class TestReviewCards : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A learner's file of version 4, with practice, takes' neighbours and an
    // imported course, comes to the latest version with every row as it was and
    // cards for what was already dictated or marked.
    void migratesAVersion4File()
    {
        QTemporaryDir dir;
        QStringList logBefore;
        {
            LearnerDb db(dir.path());
            QVERIFY(db.open().usable());
            QSqlQuery q(db.database());
            QVERIFY(q.exec(QStringLiteral("DROP TABLE review_log")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE review_cards")));
            QVERIFY(q.exec(QStringLiteral("DROP TABLE imported_speech")));
            QVERIFY(q.exec(QStringLiteral("PRAGMA user_version = 4")));
            for (const char *sql :
                 {"INSERT INTO practice_log (at, course, row, kind, speed, result, sentence) VALUES "
                  "('2026-03-01T08:00:00.000Z', '900', 3, 'listen', 1.0, NULL, 103),"
                  "('2026-03-01T08:01:00.000Z', '900', 4, 'dictation', 1.0, 80, 104),"
                  "('2026-02-01T08:01:00.000Z', '900', 4, 'dictation', 0.8, 60, 104),"
                  "('2026-03-01T08:02:00.000Z', '365', 9, 'dictation', 1.0, 100, NULL)",
                  "INSERT INTO imported_course (id, name, audio_path, created) VALUES (7, 'talk', '/a.mp3', '2026')",
                  "INSERT INTO imported_sentence (course_id, row, start_pos, end_pos, english, marked, sentence_id) "
                  "VALUES (7, 1, 0, 10, 'Hi.', 1, 21), (7, 2, 10, 20, 'Bye.', 0, 22)",
                  "INSERT INTO key_bindings VALUES ('play', 'Space')"})
                QVERIFY2(q.exec(QString::fromLatin1(sql)), sql);
            logBefore = rows(db.database(), QStringLiteral("SELECT * FROM practice_log ORDER BY id"));
        }
        LearnerDb db(dir.path());
        QCOMPARE(db.open().state, LearnerDbStatus::State::Opened);
        QCOMPARE(db.schemaVersion(), latestLearnerVersion());
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT * FROM practice_log ORDER BY id")), logBefore);
        QCOMPARE(logBefore.size(), 4);
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT keys FROM key_bindings")), QStringList{"Space"});
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT count(*) FROM imported_sentence")), QStringList{"2"});
        // The dictated sentence from its first dictation, the marked imported
        // one; not the one only listened to, nor a log line without its key.
        QCOMPARE(
            rows(db.database(), QStringLiteral("SELECT course, sentence, state FROM review_cards ORDER BY course")),
            (QStringList{"900|104|0", "import:7|21|0"}));
        ReviewCards cards(db.database());
        QCOMPARE(cards.card({QStringLiteral("900"), 104})->added,
                 QDateTime(QDate(2026, 2, 1), QTime(8, 1), QTimeZone::utc()));
    }

    void practiceMakesCards_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("inDrill");
        QTest::addColumn<qint64>("sentence");
        QTest::addColumn<bool>("card");
        QTest::newRow("a listen") << "listen" << false << qint64(5) << false;
        QTest::newRow("a replay") << "replay" << false << qint64(5) << false;
        QTest::newRow("a listen in a drill") << "listen" << true << qint64(5) << true;
        QTest::newRow("a dictation") << "dictation" << false << qint64(5) << true;
        QTest::newRow("a sentence without its key") << "dictation" << true << qint64(0) << false;
    }
    void practiceMakesCards()
    {
        QFETCH(QString, kind);
        QFETCH(bool, inDrill);
        QFETCH(qint64, sentence);
        QFETCH(bool, card);
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        QVERIFY(db.open().usable());
        ReviewCards cards(db.database());
        Journal log;
        EnrollingJournal journal(log, cards, [] { return kMonday; });
        const PracticeEvent e{QStringLiteral("import:3"), 2, kind, 1.0, std::nullopt, sentence, inDrill};
        journal.record(e);
        journal.record(e);              // once is enough for a card
        QCOMPARE(log.events.size(), 2); // the practice log has every event
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT count(*) FROM review_cards")).value(0),
                 card ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Rated, suspended, reset: the log keeps every review, and a card is
    // never lost by what happens to it.
    void reviewsSuspendAndReset()
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        QVERIFY(db.open().usable());
        ReviewCards cards(db.database());
        const SentenceKey key{QStringLiteral("900"), 42};
        QVERIFY(!cards.review(key, Rating::Good, kMonday)); // no card, nothing written
        QVERIFY(cards.enrol(key, kMonday));
        QCOMPARE(cards.newCards().size(), 1);
        // A new card is due from when it was made: marked today, reviewed today.
        QCOMPARE(cards.dueCount(kMonday), 1);
        QCOMPARE(cards.dueCount(kMonday.addSecs(-1)), 0);
        QVERIFY(cards.review(key, Rating::Good, kMonday));
        const std::optional<ReviewCard> graduated = cards.review(key, Rating::Good, kMonday.addSecs(600));
        QVERIFY(graduated);
        QCOMPARE(graduated->schedule.state, CardState::Review);
        QCOMPARE(cards.card(key)->schedule.due, graduated->schedule.due);
        QCOMPARE(cards.card(key)->schedule.memory.stability, graduated->schedule.memory.stability);
        QCOMPARE(cards.dueCount(graduated->schedule.due), 1);
        QCOMPARE(cards.dueCount(graduated->schedule.due.addSecs(-1)), 0);

        QVERIFY(cards.setSuspended(key, true));
        QCOMPARE(cards.dueBy(kMonday.addYears(1)).size(), 0);
        QVERIFY(cards.setSuspended(key, false));
        QCOMPARE(cards.dueBy(kMonday.addYears(1)).size(), 1);

        QVERIFY(cards.reset(key, kMonday.addDays(1)));
        const ReviewCard reset = *cards.card(key);
        QCOMPARE(reset.schedule.state, CardState::New);
        QCOMPARE(reset.schedule.reps, 0);
        QVERIFY(!reset.schedule.lastReview.isValid());
        QCOMPARE(cards.newCards().size(), 1);
        QCOMPARE(cards.reviewCount(key), 2);
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT rating FROM review_log ORDER BY id")),
                 (QStringList{"3", "3", "0"}));
        // The reset's line is dated when it was done, in the same write
        // that forgets the card's last review.
        QCOMPARE(rows(db.database(), QStringLiteral("SELECT at FROM review_log WHERE rating = 0")),
                 QStringList{kMonday.addDays(1).toUTC().toString(Qt::ISODateWithMs)});
        QVERIFY(cards.enrol(key, kMonday.addDays(2))); // enrolling again keeps it as it is
        QCOMPARE(cards.card(key)->added, kMonday);

        // Two ratings of one card count once against the day's limit; a
        // reset is not a review.
        const SentenceKey other{QStringLiteral("365"), 7};
        QVERIFY(cards.enrol(other, kMonday));
        QVERIFY(cards.review(other, Rating::Again, kMonday.addSecs(60)));
        QCOMPARE(cards.reviewedSince(kMonday), 2);
        QCOMPARE(cards.reviewedSince(kMonday.addSecs(30)), 2);
        QCOMPARE(cards.reviewedSince(kMonday.addSecs(61)), 1);
        QCOMPARE(cards.reviewedSince(kMonday.addSecs(601)), 0);
    }

    // A learner who reviews every card the day it is due, for 90 days: Good
    // every time gives growing intervals; Again brings it back the same day.
    void ninetyDaysOfReviews()
    {
        QTemporaryDir dir;
        LearnerDb db(dir.path());
        QVERIFY(db.open().usable());
        ReviewCards cards(db.database());
        const SentenceKey good{QStringLiteral("900"), 1};
        const SentenceKey lapsing{QStringLiteral("900"), 2};
        QVERIFY(cards.enrolAll({good, lapsing}, kMonday));
        QList<int> intervals;
        int lapses = 0;
        for (int day = 0; day < 90; ++day) {
            const QDateTime morning = kMonday.addDays(day);
            const QDateTime endOfDay(morning.date(), QTime(23, 59, 59), QTimeZone::utc());
            if (day == 0)
                for (const SentenceKey &k : {good, lapsing})
                    QVERIFY(cards.review(k, Rating::Good, morning));
            // Whatever is due by tonight is reviewed, short steps included.
            for (int pass = 0; pass < 4; ++pass) {
                for (const ReviewCard &c : cards.dueBy(endOfDay)) {
                    const QDateTime at = std::max(morning, c.schedule.due);
                    const bool lapse = c.key == lapsing && day == 30 && c.schedule.state == CardState::Review;
                    const std::optional<ReviewCard> after =
                        cards.review(c.key, lapse ? Rating::Again : Rating::Good, at);
                    QVERIFY(after);
                    if (c.key == good && after->schedule.state == CardState::Review)
                        intervals << after->schedule.scheduledDays;
                    if (lapse) {
                        ++lapses;
                        QCOMPARE(after->schedule.due.date(), morning.date());
                    }
                }
            }
            QCOMPARE(cards.dueCount(endOfDay), 0); // nothing due is left over
        }
        QVERIFY(intervals.size() >= 3);
        for (qsizetype i = 1; i < intervals.size(); ++i)
            QVERIFY2(intervals[i] > intervals[i - 1], qPrintable(QString::number(intervals[i])));
        QVERIFY(lapses <= 1);
        QCOMPARE(cards.card(lapsing)->schedule.lapses, lapses);
    }
};

QTEST_GUILESS_MAIN(TestReviewCards)
#include "tst_reviewcards.moc"
