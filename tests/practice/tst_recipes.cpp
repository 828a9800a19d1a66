// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

// Recipes: validation, the built-in ones, how a recipe unrolls per sentence,
// and the hiding levels.
#include "practice/drillplan.h"
#include "practice/hiding.h"
#include "practice/recipe.h"

#include <QTest>

using namespace orvalen;
using Kind = DrillAction::Kind;

// Data-driven Qt tests. QTest feeds each row of a slot ending in _data through the slot of the
// same name without the suffix.
class TestRecipes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<Recipe>("recipe");
        QTest::addColumn<QStringList>("mentions");
        // Wraps the steps in a recipe named "r" whose other fields are left empty or false, so
        // only the steps decide the outcome. The no-name row builds its own recipe instead.
        const auto r = [](QVector<RecipeStep> steps) { return Recipe{QStringLiteral("r"), steps, {}, false}; };
        // A gap with zero seconds and zero factor passes. Record and shadow with both values zero
        // fail further down, so a silent gap is allowed but a take must have some time.
        QTest::newRow("fine") << r({RecipeStep::listen(2), RecipeStep::gap(0, 0), RecipeStep::advance()})
                              << QStringList{};
        QTest::newRow("no steps") << r({}) << QStringList{"至少要有一个步骤"};
        // Faults name the step by its 1-based position, so the first step reads 第1步 and the second
        // 第2步.
        QTest::newRow("count 0") << r({RecipeStep::listen(0)}) << QStringList{"第1步", "遍数"};
        QTest::newRow("negative seconds")
            << r({RecipeStep::listen(1), RecipeStep::gap(-0.5, 1)}) << QStringList{"第2步", "负数"};
        QTest::newRow("negative factor") << r({RecipeStep::gap(1, -1)}) << QStringList{"第1步", "负数"};
        QTest::newRow("speed 0.45") << r({RecipeStep::listen(1, 0.45)}) << QStringList{"0.5 到 1.5"};
        QTest::newRow("speed 1.55") << r({RecipeStep::listen(1, 1.55)}) << QStringList{"0.5 到 1.5"};
        // The speed range is inclusive: 0.5 and 1.5 pass, while 0.45 and 1.55, just outside it,
        // fail.
        QTest::newRow("edges 0.5 and 1.5")
            << r({RecipeStep::listen(1, 0.5), RecipeStep::listen(1, 1.5)}) << QStringList{};
        QTest::newRow("record and compare")
            << r({RecipeStep::listen(1), RecipeStep::record(1, 1.2), RecipeStep::compare()}) << QStringList{};
        QTest::newRow("record with no time") << r({RecipeStep::record(0, 0)}) << QStringList{"第1步", "录音要有时间"};
        QTest::newRow("record negative") << r({RecipeStep::record(2, -1)}) << QStringList{"第1步", "负数"};
        QTest::newRow("shadow with no time") << r({RecipeStep::shadow(0, 0)}) << QStringList{"第1步", "录音要有时间"};
        // A name made only of spaces counts as missing.
        QTest::newRow("no name") << Recipe{QStringLiteral("  "), {RecipeStep::advance()}, {}, false}
                                 << QStringList{"名字"};
    }
    void validation()
    {
        QFETCH(Recipe, recipe);
        QFETCH(QStringList, mentions);
        // Joining all faults into one string lets each expected mention match whichever fault
        // carries it.
        const QString faults = validateRecipe(recipe).join(u'\n');
        // Valid rows must yield no fault and invalid rows at least one. The loop then checks that
        // every expected word appears, printing all faults when one does not.
        QCOMPARE(faults.isEmpty(), mentions.isEmpty());
        for (const QString &m : mentions)
            QVERIFY2(faults.contains(m), qPrintable(faults));
    }

    void builtInRecipes_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        // Each DrillAction reads as kind, recipe step index, pass number, pass count and speed.
        // Gaps, records and shadows then add seconds and factor, in the order the gap test builds
        // them.
        QTest::addColumn<QVector<DrillAction>>("plan");
        QTest::addColumn<int>("hiding"); // -1: the learner's own
        // The listen step plays twice, and its following gap repeats with it. Each Play/Gap pair
        // carries the same pass number, 1 or 2 of 2, and Advance keeps step index 2.
        QTest::newRow("跟读") << 0 << "跟读"
                              << QVector<DrillAction>{{Kind::Play, 0, 1, 2, 1.0},
                                                      {Kind::Gap, 1, 1, 2, 1.0, 1.0, 1.2},
                                                      {Kind::Play, 0, 2, 2, 1.0},
                                                      {Kind::Gap, 1, 2, 2, 1.0, 1.0, 1.2},
                                                      {Kind::Advance, 2}}
                              << -1;
        // With speed 0.9 and three passes, each gap copies the 0.9 of its play. Dictation, show
        // text and advance then follow once, with step indices 2 to 4.
        QTest::newRow("听写") << 1 << "听写"
                              << QVector<DrillAction>{{Kind::Play, 0, 1, 3, 0.9}, {Kind::Gap, 1, 1, 3, 0.9, 1.0, 1.0},
                                                      {Kind::Play, 0, 2, 3, 0.9}, {Kind::Gap, 1, 2, 3, 0.9, 1.0, 1.0},
                                                      {Kind::Play, 0, 3, 3, 0.9}, {Kind::Gap, 1, 3, 3, 0.9, 1.0, 1.0},
                                                      {Kind::Dictation, 2},       {Kind::ShowText, 3},
                                                      {Kind::Advance, 4}}
                              << -1;
        // Here the gap comes before the listen step, so it runs first, and both get one pass. This
        // is the only row here with its own hiding level.
        QTest::newRow("背诵") << 2 << "背诵"
                              << QVector<DrillAction>{{Kind::Gap, 0, 1, 1, 1.0, 2.0, 1.5},
                                                      {Kind::Play, 1, 1, 1, 1.0},
                                                      {Kind::Advance, 2}}
                              << int(HidingLevel::ChineseOnly);
        QTest::newRow("跟读录音") << 3 << "跟读录音"
                                  << QVector<DrillAction>{{Kind::Play, 0, 1, 1, 1.0},
                                                          {Kind::Record, 1, 1, 1, 1.0, 1.0, 1.5},
                                                          {Kind::Compare, 2},
                                                          {Kind::Advance, 3}}
                                  << -1;
        QTest::newRow("同步跟读") << 4 << "同步跟读"
                                  << QVector<DrillAction>{{Kind::Shadow, 0, 1, 1, 1.0, 1.5, 1.2},
                                                          {Kind::Compare, 1},
                                                          {Kind::Advance, 2}}
                                  << -1;
    }
    void builtInRecipes()
    {
        QFETCH(int, index);
        QFETCH(QString, name);
        QFETCH(QVector<DrillAction>, plan);
        QFETCH(int, hiding);
        const Recipe &r = orvalen::builtInRecipes().at(index);
        QCOMPARE(r.name, name);
        QVERIFY(r.builtIn);
        // Built-ins go through the same validation as the recipes above and must pass it.
        QVERIFY(validateRecipe(r).isEmpty());
        QCOMPARE(planDrill(r), plan);
        QCOMPARE(r.hiding ? int(*r.hiding) : -1, hiding);
    }

    void gapLength_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("sentence");
        QTest::addColumn<int>("units");
        // Units count 100 to a second. The 1 s gives 100, and factor 1.2 times a 250-unit sentence
        // gives 300, so 400 in all.
        QTest::newRow("1 s + 1.2 x 250") << 1.0 << 1.2 << 1.0 << 250 << 400;
        // The sentence part is divided by the speed: 100 + 1.0 × 200 / 0.5 = 500.
        QTest::newRow("heard slower is longer") << 1.0 << 1.0 << 0.5 << 200 << 500;
        // With factor 0 the sentence length drops out, and 0.25 s is 25 units.
        QTest::newRow("seconds only") << 0.25 << 0.0 << 1.0 << 999 << 25;
        QTest::newRow("empty sentence") << 0.0 << 2.0 << 1.0 << 0 << 0;
    }
    void gapLength()
    {
        QFETCH(double, seconds);
        QFETCH(double, factor);
        QFETCH(double, speed);
        QFETCH(int, sentence);
        QFETCH(int, units);
        DrillAction gap{Kind::Gap, 0, 1, 1, speed, seconds, factor};
        QCOMPARE(gapUnits(gap, sentence), units);
    }

    void stepKindsRoundTrip()
    {
        for (auto k : {RecipeStep::Kind::Listen, RecipeStep::Kind::Gap, RecipeStep::Kind::Dictation,
                       RecipeStep::Kind::ShowText, RecipeStep::Kind::Advance})
            QCOMPARE(stepKindFromKey(stepKindKey(k)), std::optional(k));
        // An unknown key gives an empty optional rather than some default kind.
        QVERIFY(!stepKindFromKey(QStringLiteral("sing")));
    }

    void firstLetters_data()
    {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("masked");
        // Each word keeps its first letter, and every later letter becomes an underscore; spaces
        // and punctuation stay.
        QTest::newRow("plain") << "Nice to meet you."
                               << "N___ t_ m___ y__.";
        // An apostrophe stays but does not start a new word, so don't becomes d__'_.
        QTest::newRow("apostrophe") << "I'm fine, don't worry!"
                                    << "I'_ f___, d__'_ w____!";
        QTest::newRow("curly quotes") << "“Hello,” she said."
                                      << "“H____,” s__ s___.";
        // A hyphen does start a new word, and digits are masked like letters, so 24-hour becomes
        // 2_-h___.
        QTest::newRow("hyphen and digits") << "A well-known 24-hour shop"
                                           << "A w___-k____ 2_-h___ s___";
        QTest::newRow("empty") << ""
                               << "";
    }
    void firstLetters()
    {
        QFETCH(QString, english);
        QFETCH(QString, masked);
        QCOMPARE(maskFirstLetters(english), masked);
    }

    void hidingCyclesThroughFourLevels()
    {
        // Four steps from Full return to Full. In between, English shows first letters, then only
        // Chinese is left, then neither.
        HidingLevel level = HidingLevel::Full;
        QVector<VisibleText> seen;
        for (int i = 0; i < 4; ++i) {
            seen << visibleText(QStringLiteral("Go on."), QStringLiteral("继续。"), level);
            level = nextHidingLevel(level);
        }
        QCOMPARE(level, HidingLevel::Full);
        QCOMPARE(seen[0].english, QStringLiteral("Go on."));
        QCOMPARE(seen[1].english, QStringLiteral("G_ o_."));
        QCOMPARE(seen[1].chinese, QStringLiteral("继续。"));
        QVERIFY(seen[2].english.isEmpty() && seen[2].chinese == QStringLiteral("继续。"));
        QVERIFY(seen[3].english.isEmpty() && seen[3].chinese.isEmpty());
        // An integer outside the levels falls back to Full.
        QCOMPARE(hidingLevelFromInt(17), HidingLevel::Full);
    }
};

QTEST_GUILESS_MAIN(TestRecipes)
#include "tst_recipes.moc"
