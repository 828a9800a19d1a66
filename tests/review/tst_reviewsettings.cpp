// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnerdb.h"
#include "learner/learnersettings.h"
#include "review/reviewsettings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;
using namespace orvalen::review;

// Each test here goes through the free functions readReviewSettings, writeReviewSettings,
// openingHiding and hidingAfterReveal. Storage is reached only through the key lookup and setter
// functions the test passes in.
class TestReviewSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the raw value stored under each of the three keys, and the values the reader
    // should return for them. The rows pin the fallbacks: a missing, negative, too large or
    // non-numeric value gives 50, 10 and 0. Each field falls back on its own.
    void readsStoredValues_data()
    {
        QTest::addColumn<QVariant>("limit");
        QTest::addColumn<QVariant>("perDay");
        QTest::addColumn<QVariant>("recipe");
        QTest::addColumn<int>("wantLimit");
        QTest::addColumn<int>("wantPerDay");
        QTest::addColumn<int>("wantRecipe");
        // An invalid QVariant is what the lookup returns for a key that was never stored.
        QTest::addRow("nothing stored") << QVariant() << QVariant() << QVariant() << 50 << 10 << 0;
        QTest::addRow("stored") << QVariant(80) << QVariant(5) << QVariant(2) << 80 << 5 << 2;
        // Digit strings are converted, so a stored "0" per day gives 0, not the default of 10.
        QTest::addRow("stored as text") << QVariant("20") << QVariant("0") << QVariant("1") << 20 << 0 << 1;
        QTest::addRow("zero is a choice") << QVariant(0) << QVariant(0) << QVariant(0) << 0 << 0 << 0;
        // Out-of-range values are not clamped toward a bound; they are replaced by the default.
        // The next row shows the same for 100000, 1000 and recipe 3.
        QTest::addRow("negative") << QVariant(-5) << QVariant(-1) << QVariant(-1) << 50 << 10 << 0;
        QTest::addRow("too large") << QVariant(100000) << QVariant(1000) << QVariant(3) << 50 << 10 << 0;
        QTest::addRow("not numbers") << QVariant("lots") << QVariant("x") << QVariant("dictation") << 50 << 10 << 0;
    }
    void readsStoredValues()
    {
        QFETCH(QVariant, limit);
        QFETCH(QVariant, perDay);
        QFETCH(QVariant, recipe);
        const QHash<QString, QVariant> stored{{QStringLiteral("review/dailyLimit"), limit},
                                              {QStringLiteral("review/newPerDay"), perDay},
                                              {QStringLiteral("review/recipe"), recipe}};
        // The reader only needs a key-to-value function. A QHash serves here without a database,
        // and QHash::value gives an invalid QVariant for any absent key.
        const ReviewSettings s = readReviewSettings([&](const QString &k) { return stored.value(k); });
        QTEST(s.dailyLimit, "wantLimit");
        QTEST(s.newPerDay, "wantPerDay");
        // The recipe is an enum, so it is cast to int to match the int column.
        QTEST(int(s.recipe), "wantRecipe");
    }

    // Kept where the practice window keeps its settings, for the next start.
    void keptInTheLearnerDatabase()
    {
        QTemporaryDir dir;
        const ReviewSettings chosen{120, 3, ReviewRecipe::RecallFromChinese};
        {
            LearnerDb db(dir.path());
            QVERIFY(db.open().usable());
            Preferences prefs(db.database());
            // A fresh learner database reads back as default-constructed settings.
            QCOMPARE(readReviewSettings([&](const QString &k) { return prefs.value(k); }), ReviewSettings{});
            QVERIFY(
                writeReviewSettings(chosen, [&](const QString &k, const QVariant &v) { return prefs.setValue(k, v); }));
        }
        LearnerDb db(dir.path());
        QVERIFY(db.open().usable());
        Preferences prefs(db.database());
        QCOMPARE(readReviewSettings([&](const QString &k) { return prefs.value(k); }), chosen);
    }

    // H in today's review reveals the sentence and hides it again as the
    // recipe shows it.
    void revealFollowsTheRecipe_data()
    {
        // Each row pairs a recipe with the hiding level its sentence opens at.
        QTest::addColumn<int>("recipe");
        QTest::addColumn<int>("opening");
        QTest::addRow("listen and say") << int(ReviewRecipe::ListenAndSay) << int(HidingLevel::Nothing);
        QTest::addRow("recall from Chinese") << int(ReviewRecipe::RecallFromChinese) << int(HidingLevel::ChineseOnly);
        QTest::addRow("dictation") << int(ReviewRecipe::Dictation) << int(HidingLevel::Nothing);
    }
    void revealFollowsTheRecipe()
    {
        QFETCH(int, recipe);
        QFETCH(int, opening);
        const auto r = ReviewRecipe(recipe);
        QCOMPARE(int(openingHiding(r)), opening);
        // Revealing toggles between the opening level and Full. For ListenAndSay that is Nothing
        // to Full to Nothing; for RecallFromChinese it is ChineseOnly to Full to ChineseOnly.
        QCOMPARE(hidingAfterReveal(r, openingHiding(r)), HidingLevel::Full);
        QCOMPARE(hidingAfterReveal(r, HidingLevel::Full), openingHiding(r));
        // A level outside the recipe's pair, here FirstLetters, also reveals to Full.
        QCOMPARE(hidingAfterReveal(r, HidingLevel::FirstLetters), HidingLevel::Full);
    }
};

// A Q_OBJECT class in a .cpp needs its moc output included at the end; the macro supplies main
// without a GUI application.
QTEST_GUILESS_MAIN(TestReviewSettings)
#include "tst_reviewsettings.moc"
