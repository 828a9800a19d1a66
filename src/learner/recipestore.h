// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "app/sqlitewriter.h"
#include "practice/recipe.h"

#include <QSqlDatabase>
#include <QString>
#include <QVector>

namespace orvalen {

// The learner's own recipes in the learner database. Built-in recipes are
// never stored, and no own recipe may take a built-in one's name.
class RecipeStore {
public:
    explicit RecipeStore(SqliteWrites db) : m_db(std::move(db)) {}

    // Own recipes by name; a step of a kind this program does not know is
    // left out (a newer program may have added it).
    QVector<Recipe> load() const;
    // Adds or replaces the recipe `recipe.name`; `previousName` renames one.
    // Refuses invalid recipes, built-in names and a rename onto another own
    // recipe with a message in `error`; a write the writer could not make is
    // told by the writer.
    bool save(const Recipe &recipe, const QString &previousName, QString *error);
    bool remove(const QString &name, QString *error);

private:
    SqliteWrites m_db;
};

// Built-in recipes first, then the learner's own.
QVector<Recipe> allRecipes(const RecipeStore &store);

} // namespace orvalen
