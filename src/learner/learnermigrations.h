// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "material/sentencekey.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvalen {

// What a migration may need beyond the file itself.
struct LearnerMigrationContext {
    // The sentences of the built-in courses by the rows records of before
    // the sentence ids name; empty when the sentence database is not at hand.
    RowKeyLookup rowKeys;
};

// One step of the learner database's schema. Version n brings a database of
// version n - 1 to n. A migration is either SQL (one or more statements
// separated by ';') or a function for what SQL alone cannot do; it runs
// inside the transaction that also sets the new version.
struct LearnerMigration {
    int version = 0;
    QString sql;
    std::function<bool(QSqlDatabase &db, const LearnerMigrationContext &context, QString *error)> apply;
};

// Every migration in order of version, 1, 2, 3, ... without a hole. New
// versions are appended in learnermigrations.cpp, never edited in place: a
// learner's file may already be at any earlier version.
const std::vector<LearnerMigration> &learnerMigrations();

// The version a database is at after every migration this program knows.
int latestLearnerVersion();

// SQL split into single statements at the ';' that end them; a ';' inside a
// quoted text or name stays. Empty statements are dropped.
QStringList splitSqlStatements(const QString &sql);

} // namespace orvalen
