// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/recipestore.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace orvalen {

namespace {

// Keeps the learner's own recipes in two tables, recipes by name and recipe_steps by recipe id and
// position, through the SqliteWrites writer. Reads first wait for pending writes, so a load or a
// name check sees what save and remove have queued. save checks the recipe, both names and any
// rename collision on the caller's thread, then queues one function that deletes the old row by
// name and inserts the new row and its steps. remove queues a delete by name. Built-in names are
// refused both times and never reach the tables.
bool isBuiltInName(const QString &name)
{
    // The given name is trimmed before comparing; the built-in names are compared as they stand.
    for (const Recipe &r : builtInRecipes())
        if (r.name == name.trimmed())
            return true;
    return false;
}

// The error pointer may be null; the result is always false so callers can return it directly.
bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

} // namespace

QVector<Recipe> RecipeStore::load() const
{
    QVector<Recipe> recipes;
    // Waits so that a save just queued shows up in the result.
    m_db.waitForWrites();
    QSqlQuery q(m_db.database());
    // When the query fails the list is empty, so no recipes and an unreadable table look the same.
    if (!q.exec(QStringLiteral("SELECT id, name, hiding FROM recipes ORDER BY name")))
        return recipes;
    QVector<qint64> ids;
    while (q.next()) {
        Recipe r;
        r.name = q.value(1).toString();
        // A NULL hiding column leaves r.hiding at Recipe's default, the same as a save without a
        // level.
        if (!q.value(2).isNull())
            r.hiding = hidingLevelFromInt(q.value(2).toInt());
        // ids runs parallel to recipes by index, so the steps read for ids[i] go to recipes[i].
        ids << q.value(0).toLongLong();
        recipes << r;
    }
    QSqlQuery steps(m_db.database());
    steps.prepare(QStringLiteral("SELECT kind, count, speed, seconds, factor FROM recipe_steps "
                                 "WHERE recipe_id = ? ORDER BY position"));
    for (int i = 0; i < recipes.size(); ++i) {
        // The one prepared query runs once per recipe with that recipe's id; a recipe whose steps
        // cannot be read keeps no steps.
        steps.addBindValue(ids[i]);
        if (!steps.exec())
            continue;
        while (steps.next()) {
            const auto kind = stepKindFromKey(steps.value(0).toString());
            // Only the unknown step is dropped; the steps after it keep their order.
            if (!kind)
                continue;
            recipes[i].steps << RecipeStep{*kind, steps.value(1).toInt(), steps.value(2).toDouble(),
                                           steps.value(3).toDouble(), steps.value(4).toDouble()};
        }
    }
    return recipes;
}

bool RecipeStore::save(const Recipe &recipe, const QString &previousName, QString *error)
{
    const QStringList faults = validateRecipe(recipe);
    if (!faults.isEmpty())
        return fail(error, faults.join(u'\n'));
    // Checking both names blocks renaming a built-in recipe as well as renaming onto one.
    if (isBuiltInName(recipe.name) || isBuiltInName(previousName))
        return fail(error, QStringLiteral("内置的练习方案不能修改，名字也不能重复使用。"));
    // An empty previousName saves in place: oldName equals the new name, the collision check is
    // skipped, and the delete-then-insert replaces the row.
    const QString oldName = previousName.isEmpty() ? recipe.name : previousName;
    // For example, previousName "A" and name "B": if "B" exists the save is refused; otherwise "A"
    // is deleted and "B" inserted.
    if (oldName != recipe.name) {
        // Renaming onto another own recipe would silently replace it.
        m_db.waitForWrites();
        QSqlQuery q(m_db.database());
        q.prepare(QStringLiteral("SELECT 1 FROM recipes WHERE name = ?"));
        q.addBindValue(recipe.name.trimmed());
        if (!q.exec())
            return fail(error, q.lastError().text());
        if (q.next())
            return fail(error, QStringLiteral("已经有一个叫“%1”的练习方案。").arg(recipe.name.trimmed()));
    }
    // recipe and oldName are captured by value, so the function owns everything it writes.
    return m_db.write(
        QStringLiteral("练习方案"),
        [recipe, oldName](QSqlDatabase &db, QString *why) {
            QSqlQuery q(db);
            const auto failed = [&] {
                *why = q.lastError().text();
                return false;
            };
            // Replacing works as delete then insert, so a saved recipe gets a fresh id each time.
            q.prepare(QStringLiteral("DELETE FROM recipes WHERE name = ?"));
            q.addBindValue(oldName);
            if (!q.exec())
                return failed();
            q.prepare(QStringLiteral("INSERT INTO recipes (name, hiding) VALUES (?, ?)"));
            q.addBindValue(recipe.name.trimmed());
            // A typed NULL int when there is no hiding level, which load reads back as unset.
            q.addBindValue(recipe.hiding ? QVariant(int(*recipe.hiding)) : QVariant(QMetaType(QMetaType::Int)));
            if (!q.exec())
                return failed();
            // The id of the row just inserted links every step to it.
            const qint64 id = q.lastInsertId().toLongLong();
            q.prepare(QStringLiteral("INSERT INTO recipe_steps (recipe_id, position, kind, count, speed, seconds, "
                                     "factor) VALUES (?, ?, ?, ?, ?, ?, ?)"));
            // The position i keeps the step order, which load sorts by.
            for (int i = 0; i < recipe.steps.size(); ++i) {
                const RecipeStep &s = recipe.steps[i];
                q.addBindValue(id);
                q.addBindValue(i);
                q.addBindValue(stepKindKey(s.kind));
                q.addBindValue(s.count);
                q.addBindValue(s.speed);
                q.addBindValue(s.seconds);
                q.addBindValue(s.factor);
                if (!q.exec())
                    return failed();
            }
            return true;
        },
        error);
}

bool RecipeStore::remove(const QString &name, QString *error)
{
    // Only built-in names are refused; removing an unknown name deletes nothing and still succeeds
    // if the statement runs.
    if (isBuiltInName(name))
        return fail(error, QStringLiteral("内置的练习方案不能删除。"));
    return m_db.write(
        QStringLiteral("练习方案"),
        [name](QSqlDatabase &db, QString *why) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM recipes WHERE name = ?"));
            q.addBindValue(name);
            if (q.exec())
                return true;
            *why = q.lastError().text();
            return false;
        },
        error);
}

QVector<Recipe> allRecipes(const RecipeStore &store)
{
    // Own recipes come after the built-ins and are already ordered by name by load.
    QVector<Recipe> all = builtInRecipes();
    all << store.load();
    return all;
}

} // namespace orvalen
