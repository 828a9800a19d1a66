// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/settingsstore.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace orvalen;

// Each test reads and writes one ini file in a temporary folder that lives as long as the test
// object. The raw QSettings writes are then compared with what the store loads and saves.
class TestSettingsStore : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // The folder lives as long as the test object, so every test uses this same path.
    QString iniPath() const { return m_dir.filePath(QStringLiteral("settings.ini")); }

    // Keys go under the Main group. The QSettings is destroyed at the end of the function, which
    // writes the value to the file before a store opens it.
    void store(const QString &key, const QString &value)
    {
        QSettings s(iniPath(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Main/") + key, value);
    }

private Q_SLOTS:
    // Runs before each test, so each one starts with no file at all.
    void init() { QFile::remove(iniPath()); }

    void firstRunGivesDefaults()
    {
        const SavedSettings s = SettingsStore::atFile(iniPath(), "orvalen").LoadSettings();
        // With no file the defaults are MaterialIndex 3, CurrentNumber 1, and all three
        // ResumeSlots 1.
        QCOMPARE(s.MaterialIndex, 3);
        QCOMPARE(s.CurrentNumber, 1);
        QCOMPARE(s.ResumeSlots, (std::array<std::int16_t, 3>{1, 1, 1}));
    }

    // One stored text per case; every other key is missing and must still load.
    void conversions()
    {
        struct Case {
            const char *key;
            const char *text;
            SavedSettings expected;
        };
        // AudioFile maps to MaterialIndex, CurRecord to CurrentNumber, and endRec(i) to
        // ResumeSlots[i]. Text that is not a whole number ("abc", "", "12abc") loads as 0, and so
        // does 70000, which lies outside the int16 range. 32767, -1 and -32768 are kept as they
        // are.
        const Case cases[] = {
            {"AudioFile", "abc", {0, 1, {1, 1, 1}}},         {"AudioFile", "1", {1, 1, {1, 1, 1}}},
            {"CurRecord", "32767", {3, 32767, {1, 1, 1}}},   {"CurRecord", "", {3, 0, {1, 1, 1}}},
            {"endRec(1)", "70000", {3, 1, {1, 0, 1}}},       {"endRec(0)", "-1", {3, 1, {-1, 1, 1}}},
            {"endRec(2)", "-32768", {3, 1, {1, 1, -32768}}}, {"endRec(2)", "12abc", {3, 1, {1, 1, 0}}},
        };
        for (const Case &c : cases) {
            // The file is removed between cases, so only the one key of this case is present.
            QFile::remove(iniPath());
            store(QString::fromLatin1(c.key), QString::fromLatin1(c.text));
            const SavedSettings got = SettingsStore::atFile(iniPath(), "orvalen").LoadSettings();
            QVERIFY2(got == c.expected, qPrintable(QStringLiteral("%1=%2").arg(c.key, c.text)));
        }
    }

    void saveWritesDecimalAndRoundTrips()
    {
        const SettingsStore st = SettingsStore::atFile(iniPath(), "orvalen");
        const SavedSettings s{2, 17, {-1, 0, 40}};
        QVERIFY(st.SaveSettings(s));
        QSettings raw(iniPath(), QSettings::IniFormat);
        // Every value is stored as decimal text, negative ones with a leading minus.
        QCOMPARE(raw.value("Main/AudioFile").toString(), QStringLiteral("2"));
        QCOMPARE(raw.value("Main/CurRecord").toString(), QStringLiteral("17"));
        QCOMPARE(raw.value("Main/endRec(0)").toString(), QStringLiteral("-1"));
        QCOMPARE(raw.value("Main/endRec(1)").toString(), QStringLiteral("0"));
        QCOMPARE(raw.value("Main/endRec(2)").toString(), QStringLiteral("40"));
        QVERIFY(st.LoadSettings() == s);
    }

    void unwritableStoreReportsFailure()
    {
        // A folder below a plain file can never be created, not even by root.
        QFile plain(m_dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QString path = m_dir.filePath("plain/settings.ini");
        // The store must report the failure through SaveSettings' result rather than lose the
        // values quietly.
        QVERIFY(!SettingsStore::atFile(path, "orvalen").SaveSettings({1, 1, {1, 1, 1}}));
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
