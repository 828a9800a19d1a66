// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "practice/recipe.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace orvalen {

class Dialogs;
class RecipeStore;

// Makes, edits, copies and deletes the learner's own recipes. Built-in ones
// can be looked at and copied, never changed. An invalid recipe is refused
// with the list of what is wrong with it.
class RecipeEditor : public QDialog {
    Q_OBJECT
public:
    RecipeEditor(RecipeStore &store, Dialogs &dialogs, const QString &appTitle, QWidget *parent = nullptr);

    QListWidget *list() const { return m_list; }
    QTableWidget *steps() const { return m_steps; }
    QLineEdit *nameEdit() const { return m_name; }

    // The recipe as the form shows it now.
    Recipe formRecipe() const;
    void select(const QString &name);

    void newRecipe();
    void copyRecipe();
    bool saveRecipe();
    void deleteRecipe();
    void addStep(const RecipeStep &step);
    void removeStep();

private:
    void reload(const QString &selectName);
    void showRecipe(const Recipe &recipe);
    const Recipe *selected() const;

    RecipeStore &m_store;
    Dialogs &m_dialogs;
    QString m_title;
    QVector<Recipe> m_recipes;
    QString m_editing; // the stored name of the recipe in the form; "" for a new one
    QListWidget *m_list = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_hiding = nullptr;
    QTableWidget *m_steps = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_addStep = nullptr;
    QPushButton *m_removeStep = nullptr;
};

} // namespace orvalen
