// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "review/reviewsettings.h"

#include <QDialog>
#include <QKeySequence>
#include <QMap>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QSpinBox;

namespace orvalen {

// The practice window's settings: one key per action (a key another action
// has is refused, the edit goes back to its key and says why), whether
// the window opens when the program starts, and today's review: its daily
// limit, new sentences a day and the recipe.
class PracticeKeysDialog : public QDialog {
    Q_OBJECT
public:
    PracticeKeysDialog(const QMap<QString, QKeySequence> &keys, bool openAtStart, QWidget *parent = nullptr,
                       const review::ReviewSettings &review = {});
    ~PracticeKeysDialog() override;

    QMap<QString, QKeySequence> keys() const { return m_keys; }
    bool openAtStart() const;
    review::ReviewSettings reviewSettings() const;
    QKeySequenceEdit *editFor(const QString &id) const { return m_edits.value(id); }
    QString problem() const;

    // What an edit does when the learner has pressed a key: false, and the
    // edit back at its old key, when another action has it.
    bool setKey(const QString &id, const QKeySequence &key);

private:
    QMap<QString, QKeySequence> m_keys;
    QMap<QString, QKeySequenceEdit *> m_edits;
    QCheckBox *m_openAtStart = nullptr;
    QSpinBox *m_dailyLimit = nullptr;
    QSpinBox *m_newPerDay = nullptr;
    QComboBox *m_reviewRecipe = nullptr;
    QLabel *m_problem = nullptr;
};

} // namespace orvalen
