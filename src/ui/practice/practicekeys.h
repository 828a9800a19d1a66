// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QKeySequence>
#include <QMap>
#include <QString>
#include <QVector>

namespace orvalen {

// The practice window's rebindable actions, their captions and default keys.
struct PracticeKeyAction {
    QString id;      // stored name: "play", "next", ...
    QString caption; // shown in the settings dialog and as accessible names
    QKeySequence defaultKey;
};

const QVector<PracticeKeyAction> &practiceKeyActions();

// Action id -> key: the defaults with the stored keys over them. A stored
// key that does not parse, names no known action or takes a key another
// action already has is left out, so the window never gets two actions on
// one key.
QMap<QString, QKeySequence> resolvePracticeKeys(const QMap<QString, QString> &stored);

// The id of the action other than `id` that already has `key`; empty when
// none (or for an empty key).
QString practiceKeyConflict(const QMap<QString, QKeySequence> &keys, const QString &id, const QKeySequence &key);

// For the learner database: every key in portable text.
QMap<QString, QString> storablePracticeKeys(const QMap<QString, QKeySequence> &keys);

} // namespace orvalen
