// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/formatduration.h"

#include <QTest>

using namespace orvalen;

// The recording time shown in lb: a position in milliseconds, rounded to
// whole seconds (a half to the even neighbour), then formatted.
class TestFormatDuration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void positionToText_data();
    void positionToText();
};

// The half-second rows show rounding half to even: 500 ms gives 0, 1500 and 2500 ms give 2, and
// 3500 ms gives 4.
void TestFormatDuration::positionToText_data()
{
    QTest::addColumn<qint64>("milliseconds");
    QTest::addColumn<QString>("text");

    QTest::addRow("start") << 0LL << "00分00秒";
    QTest::addRow("5 s") << 5000LL << "00分05秒";
    QTest::addRow("59 s") << 59000LL << "00分59秒";
    QTest::addRow("60 s") << 60000LL << "01分00秒";
    QTest::addRow("65 s") << 65000LL << "01分05秒";
    QTest::addRow("1499 ms rounds down") << 1499LL << "00分01秒";
    QTest::addRow("1500 ms half to even 2") << 1500LL << "00分02秒";
    QTest::addRow("2499 ms rounds down") << 2499LL << "00分02秒";
    QTest::addRow("2500 ms half to even 2") << 2500LL << "00分02秒";
    QTest::addRow("2501 ms rounds up") << 2501LL << "00分03秒";
    QTest::addRow("3500 ms half to even 4") << 3500LL << "00分04秒";
    QTest::addRow("499 ms") << 499LL << "00分00秒";
    QTest::addRow("500 ms half to even 0") << 500LL << "00分00秒";
    // Rounding can carry into the minutes: 59.5 s becomes 60 s and reads 01分00秒.
    QTest::addRow("59.5 s half to even 60") << 59500LL << "01分00秒";
    // Hours appear only from one hour on, without a leading zero.
    QTest::addRow("one hour") << 3600000LL << "1时00分00秒";
    QTest::addRow("3725 s") << 3725000LL << "1时02分05秒";
    QTest::addRow("10 hours") << 36000000LL << "10时00分00秒";
    // INT32_MAX ms is 2147483.647 s, which rounds to 2147484 s, that is 596 h 31 min 24 s.
    QTest::addRow("longest position") << qint64(INT32_MAX) << "596时31分24秒";
    QTest::addRow("negative reads as 0") << -2000LL << "00分00秒";
}

void TestFormatDuration::positionToText()
{
    QFETCH(qint64, milliseconds);
    QFETCH(QString, text);
    // Every row fits in 32 bits, so the cast keeps its value. The position passes through
    // secondsOfPosition before it is formatted.
    QCOMPARE(FormatDuration(secondsOfPosition(static_cast<std::int32_t>(milliseconds))), text);
}

QTEST_GUILESS_MAIN(TestFormatDuration)
#include "tst_formatduration.moc"
