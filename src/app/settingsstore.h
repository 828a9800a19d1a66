// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace orvalen {

// The five whole numbers carried from one run to the next.
struct SavedSettings {
    std::int16_t MaterialIndex = 0;
    std::int16_t CurrentNumber = 0;
    std::array<std::int16_t, 3> ResumeSlots{0, 0, 0};

    friend bool operator==(const SavedSettings &, const SavedSettings &) = default;
};

// The per-user settings store: section "Main" under the executable's base
// name. On Windows the values sit where earlier versions of the program kept
// them; elsewhere in the platform's native per-user settings file.
class SettingsStore {
public:
    // appName: the executable's base name.
    explicit SettingsStore(QString appName);

    // A store in the given INI file instead of the user's own settings.
    static SettingsStore atFile(const QString &iniPath, QString appName);

    // Missing keys give their defaults (3, 1, 1, 1, 1); a stored text that is
    // not a 16-bit whole number leaves its field at 0 and the rest still load.
    SavedSettings LoadSettings() const;

    // Writes all five keys in decimal. A key that cannot be written does not
    // stop the others; returns false when any write failed.
    bool SaveSettings(const SavedSettings &settings) const;

    const QString &appName() const { return m_appName; }

private:
    SettingsStore(QString appName, QString iniPath);

    QString m_appName;
    QString m_iniPath; // empty: the native per-user store
};

} // namespace orvalen
