// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "practice/hiding.h"
#include "material/sentencekey.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace orvalen {

// The stores below write through the learner database's writer when given
// one (a save then says only that it was queued; the writer tells a failure)
// and read once what was queued before has been written.

// The learner's key for each action, by the action's name ("play", "next").
// Keys are stored in QKeySequence's portable text form.
class KeyBindingStore {
public:
    explicit KeyBindingStore(SqliteWrites db) : m_db(std::move(db)) {}
    QMap<QString, QString> load() const;
    // Replaces every stored binding in one transaction.
    bool save(const QMap<QString, QString> &bindings);

private:
    SqliteWrites m_db;
};

// What the window remembers per material.
struct MaterialSettings {
    HidingLevel hiding = HidingLevel::Full;
    double speed = 1.0;
    int lastRow = 1;          // from 1; where to go when the sentence below is gone
    SentenceKey lastSentence; // the sentence last practised; invalid when not known
    QString recipe;           // the recipe last chosen; "" for none
    friend bool operator==(const MaterialSettings &, const MaterialSettings &) = default;
};

class MaterialSettingsStore {
public:
    explicit MaterialSettingsStore(SqliteWrites db) : m_db(std::move(db)) {}
    // The defaults for a material never stored.
    MaterialSettings load(const QString &material) const;
    bool save(const QString &material, const MaterialSettings &settings);

private:
    SqliteWrites m_db;
};

// Small values of the window by name: its geometry, text size, whether it
// opens at start.
class Preferences {
public:
    explicit Preferences(SqliteWrites db) : m_db(std::move(db)) {}
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    bool setValue(const QString &key, const QVariant &value);

private:
    SqliteWrites m_db;
};

} // namespace orvalen
