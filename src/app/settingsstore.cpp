// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "app/settingsstore.h"

#include <QSettings>

#include <memory>

namespace orvalen {
namespace {

// Every value lives under this one group, and resumeKey names the slots endRec(0) to endRec(2).
const QString kSection = QStringLiteral("Main");
const QString kAudioFile = QStringLiteral("AudioFile");
const QString kCurRecord = QStringLiteral("CurRecord");

QString resumeKey(int entry)
{
    return QStringLiteral("endRec(%1)").arg(entry);
}

// Conversion of one stored text: a field whose text is not a 16-bit whole
// number keeps the value it had.
void loadInto(const QSettings &s, const QString &key, const QString &fallback, std::int16_t &field)
{
    // A missing key reads as its fallback text, so it parses. The text is trimmed, so " 5 " gives
    // 5, while "40000" or "abc" fails toShort and the field keeps its zero.
    const QString text = s.value(key, fallback).toString().trimmed();
    bool ok = false;
    const short value = text.toShort(&ok);
    if (ok)
        field = value;
}

} // namespace

SettingsStore::SettingsStore(QString appName) : m_appName(std::move(appName)) {}

SettingsStore::SettingsStore(QString appName, QString iniPath)
    : m_appName(std::move(appName)), m_iniPath(std::move(iniPath))
{}

SettingsStore SettingsStore::atFile(const QString &iniPath, QString appName)
{
    return SettingsStore(std::move(appName), iniPath);
}

static std::unique_ptr<QSettings> openStore(const QString &appName, const QString &iniPath)
{
    std::unique_ptr<QSettings> s;
    // A given INI path is used directly. Otherwise the platform's native store is opened under a
    // fixed organization name and appName. The group is opened here, so callers use bare keys.
    if (!iniPath.isEmpty()) {
        s = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
    } else {
#ifdef Q_OS_WIN
        s = std::make_unique<QSettings>(QStringLiteral("VB and VBA Program Settings"), appName);
#else
        s = std::make_unique<QSettings>(QStringLiteral("Orvalen"), appName);
#endif
    }
    s->beginGroup(kSection);
    return s;
}

SavedSettings SettingsStore::LoadSettings() const
{
    const auto s = openStore(m_appName, m_iniPath);
    SavedSettings out; // zeroed, as the player state starts
    // With the keys missing, the material index comes out 3, the current number 1 and each resume
    // slot 1.
    loadInto(*s, kAudioFile, QStringLiteral("3"), out.MaterialIndex);
    loadInto(*s, kCurRecord, QStringLiteral("1"), out.CurrentNumber);
    for (int entry = 0; entry < 3; ++entry)
        loadInto(*s, resumeKey(entry), QStringLiteral("1"), out.ResumeSlots[std::size_t(entry)]);
    return out;
}

bool SettingsStore::SaveSettings(const SavedSettings &settings) const
{
    const auto s = openStore(m_appName, m_iniPath);
    s->setValue(kAudioFile, QString::number(settings.MaterialIndex));
    s->setValue(kCurRecord, QString::number(settings.CurrentNumber));
    for (int entry = 0; entry < 3; ++entry)
        s->setValue(resumeKey(entry), QString::number(settings.ResumeSlots[std::size_t(entry)]));
    // endGroup and sync flush the values to storage before status is read, so a failed write shows
    // as an access or format error and the result is false.
    s->endGroup();
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace orvalen
