// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/singleinstance.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

class TestSingleInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyIsRefused()
    {
        QTemporaryDir dir;
        SingleInstance first("orvalen", dir.path());
        QVERIFY(first.acquire());
        SingleInstance second("orvalen", dir.path());
        QVERIFY(!second.acquire());
        // Another program name is another program.
        SingleInstance other("other", dir.path());
        QVERIFY(other.acquire());
    }

    void lockOfCrashedCopyIsTakenOver()
    {
        QTemporaryDir dir;
        SingleInstance probe("orvalen", dir.path());
        // A lock file left by a process that no longer runs.
        QFile f(probe.lockPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("2147483000\norvalen\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        f.close();
        QVERIFY(probe.acquire());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
