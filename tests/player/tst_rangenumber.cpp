// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/rangenumber.h"

#include <QTest>

#include <optional>

using orvalen::readPromptNumber;
using orvalen::readRangeNumber;

// Checks the two parsers for sentence numbers typed by the user, each giving an optional 16-bit
// value. readRangeNumber reads the range box leniently: blanks anywhere are skipped, a sign,
// digits and one point are read, reading stops at the first other character, halves round to even
// and text with nothing readable gives 0; only a result outside the int16 range gives no value.
// readPromptNumber is strict: apart from surrounding blanks the whole text must be a number, else
// no value. The declared metatype lets std::optional<std::int16_t> serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<std::int16_t>)

namespace {
// none is the expected result for rejected text; some wraps an int as an int16 optional.
const std::optional<std::int16_t> none;
std::optional<std::int16_t> some(int v)
{
    return std::int16_t(v);
}
} // namespace

class TestRangeNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rangeBox_data();
    void rangeBox();
    void prompt_data();
    void prompt();
};

void TestRangeNumber::rangeBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::int16_t>>("expected");
    QTest::addRow("trailing letters") << "2x" << some(2);
    // Halves round to the even neighbour: 4.5 gives 4, 5.5 gives 6 and 2.5 gives 2, while anything
    // above a half rounds up, as 4.51 gives 5.
    QTest::addRow("half rounds to even down") << "4.5" << some(4);
    QTest::addRow("half rounds to even up") << "5.5" << some(6);
    QTest::addRow("2.5") << "2.5" << some(2);
    QTest::addRow("above half") << "4.51" << some(5);
    QTest::addRow("blanks around") << "  7 " << some(7);
    QTest::addRow("blanks inside") << "1 2" << some(12);
    QTest::addRow("negative") << "-2" << some(-2);
    QTest::addRow("sign then blank") << "- 3" << some(-3);
    QTest::addRow("plus sign") << "+3" << some(3);
    QTest::addRow("letters only") << "abc" << some(0);
    QTest::addRow("empty") << "" << some(0);
    QTest::addRow("sign only") << "-" << some(0);
    QTest::addRow("point only") << "." << some(0);
    QTest::addRow("fraction only") << ".6" << some(1);
    QTest::addRow("minus half") << "-.5" << some(0);
    // Reading stops at the second point, so 1.2 is read and rounds to 1; in the same way 1e3 stops
    // at the e.
    QTest::addRow("two points") << "1.2.3" << some(1);
    QTest::addRow("exponent not read") << "1e3" << some(1);
    QTest::addRow("largest") << "32767" << some(32767);
    QTest::addRow("smallest") << "-32768" << some(-32768);
    // 32767.5 rounds to the even 32768, one past the int16 maximum, so no value is given.
    QTest::addRow("rounds beyond 16 bits") << "32767.5" << none;
    QTest::addRow("below 16 bits") << "-32769" << none;
    QTest::addRow("99999") << "99999" << none;
    QTest::addRow("huge") << QString(400, u'9') << none;
    // Only ASCII digits count; a full-width digit reads as nothing, giving 0.
    QTest::addRow("full-width digits are no number") << "３" << some(0);
}

void TestRangeNumber::rangeBox()
{
    QFETCH(QString, text);
    QFETCH(std::optional<std::int16_t>, expected);
    QCOMPARE(readRangeNumber(text), expected);
}

void TestRangeNumber::prompt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<std::int16_t>>("expected");
    QTest::addRow("number") << "5" << some(5);
    QTest::addRow("blanks around") << " 12 " << some(12);
    QTest::addRow("negative") << "-5" << some(-5);
    QTest::addRow("zero") << "0" << some(0);
    // The prompt accepts a fraction too and rounds it as the range box does.
    QTest::addRow("fraction rounds half to even") << "4.5" << some(4);
    // Where the range box would give 0 or stop early, the prompt gives no value.
    QTest::addRow("letters") << "abc" << none;
    QTest::addRow("number then letters") << "2x" << none;
    QTest::addRow("blank inside") << "1 2" << none;
    QTest::addRow("empty") << "" << none;
    QTest::addRow("blanks only") << "   " << none;
    QTest::addRow("beyond 16 bits") << "70000" << none;
    QTest::addRow("largest") << "32767" << some(32767);
    QTest::addRow("smallest") << "-32768" << some(-32768);
}

void TestRangeNumber::prompt()
{
    QFETCH(QString, text);
    QFETCH(std::optional<std::int16_t>, expected);
    QCOMPARE(readPromptNumber(text), expected);
}

QTEST_GUILESS_MAIN(TestRangeNumber)
#include "tst_rangenumber.moc"
