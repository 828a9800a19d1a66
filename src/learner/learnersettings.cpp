// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/learnersettings.h"

#include <QSqlError>
#include <QSqlQuery>

namespace orvalen {

// Reads on the database() connection and returns the bindings keyed by action name; a failed query
// yields an empty map, the same as a table with no rows.
QMap<QString, QString> KeyBindingStore::load() const
{
    QMap<QString, QString> out;
    // Waiting for queued writes first means bindings saved a moment ago through the writer are
    // read back, not the rows from before that save.
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    if (q.exec(QStringLiteral("SELECT action, keys FROM key_bindings")))
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toString());
    return out;
}

bool KeyBindingStore::save(const QMap<QString, QString> &bindings)
{
    // The map is captured by copy because the write may run later on the writer's thread, after
    // the caller's map is gone.
    return m_db.write(QStringLiteral("按键设定"), [bindings](QSqlDatabase &db, QString *error) {
        QSqlQuery q(db);
        // Deleting before inserting drops actions that are absent from the map, so an empty map
        // leaves the table empty.
        bool ok = q.exec(QStringLiteral("DELETE FROM key_bindings"));
        ok = ok && q.prepare(QStringLiteral("INSERT INTO key_bindings (action, keys) VALUES (?, ?)"));
        // The loop stops at the first failed insert, and the error text comes from that query.
        for (auto it = bindings.begin(); ok && it != bindings.end(); ++it) {
            q.addBindValue(it.key());
            q.addBindValue(it.value());
            ok = q.exec();
        }
        if (!ok)
            *error = q.lastError().text();
        return ok;
    });
}

// When no row exists for the material, or the query fails, the defaults of MaterialSettings come
// back: hiding Full, speed 1.0, row 1, no recipe.
MaterialSettings MaterialSettingsStore::load(const QString &material) const
{
    MaterialSettings s;
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    q.prepare(QStringLiteral("SELECT hiding, speed, last_row, recipe, last_course, last_sentence "
                             "FROM material_settings WHERE material = ?"));
    q.addBindValue(material);
    if (q.exec() && q.next()) {
        s.hiding = hidingLevelFromInt(q.value(0).toInt());
        s.speed = q.value(1).toDouble();
        s.lastRow = q.value(2).toInt();
        s.recipe = q.value(3).toString();
        // NULL columns read as an empty course and id 0, which is how save stores an unknown
        // sentence.
        s.lastSentence = {q.value(4).toString(), q.value(5).toLongLong()};
    }
    return s;
}

bool MaterialSettingsStore::save(const QString &material, const MaterialSettings &s)
{
    return m_db.write(QStringLiteral("教材的设置"), [material, s](QSqlDatabase &db, QString *error) {
        QSqlQuery q(db);
        // material is the table's primary key, so OR REPLACE keeps one row per material and
        // overwrites every column in it.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO material_settings (material, hiding, speed, last_row, recipe, "
                                 "last_course, last_sentence) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(material);
        q.addBindValue(int(s.hiding));
        q.addBindValue(s.speed);
        q.addBindValue(s.lastRow);
        q.addBindValue(s.recipe);
        // An invalid key is stored as typed NULLs in both columns rather than as its empty fields.
        const bool known = s.lastSentence.isValid();
        q.addBindValue(known ? QVariant(s.lastSentence.course) : QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(known ? QVariant(s.lastSentence.id) : QVariant(QMetaType(QMetaType::LongLong)));
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    });
}

// A missing key and a failed query both return fallback; otherwise the stored value comes back as
// a QVariant.
QVariant Preferences::value(const QString &key, const QVariant &fallback) const
{
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    q.prepare(QStringLiteral("SELECT value FROM preferences WHERE key = ?"));
    q.addBindValue(key);
    if (q.exec() && q.next())
        return q.value(0);
    return fallback;
}

bool Preferences::setValue(const QString &key, const QVariant &value)
{
    return m_db.write(QStringLiteral("设置"), [key, value](QSqlDatabase &db, QString *error) {
        QSqlQuery q(db);
        // key is the primary key, so setting an existing key replaces its value.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, value) VALUES (?, ?)"));
        q.addBindValue(key);
        q.addBindValue(value);
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    });
}

} // namespace orvalen
