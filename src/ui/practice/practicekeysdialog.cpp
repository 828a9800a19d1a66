// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/practicekeysdialog.h"

#include "ui/practice/practicekeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvalen {

namespace {

// One key per binding: the first key pressed ends the recording at once (a
// plain key sequence edit waits a second for more and makes "P, Alt+S" of
// a key and what the learner pressed next).
class OneKeyEdit : public QKeySequenceEdit {
public:
    using QKeySequenceEdit::QKeySequenceEdit;

protected:
    // The base edit records first. After it, the sequence is still empty if only a modifier is
    // down.
    void keyPressEvent(QKeyEvent *event) override
    {
        QKeySequenceEdit::keyPressEvent(event);
        const QKeySequence typed = keySequence();
        if (typed.isEmpty())
            return;                             // a modifier alone, so far
        // Only the first combination is kept. Example: P followed by Alt+S leaves just P.
        setKeySequence(QKeySequence(typed[0])); // also ends the recording
        // Emitted at once, so the dialog's handler checks the key now rather than when the edit
        // would end its recording by itself.
        Q_EMIT editingFinished();
    }
};

// An id that is not in the table is shown as the id itself.
QString captionOf(const QString &id)
{
    for (const PracticeKeyAction &a : practiceKeyActions())
        if (a.id == id)
            return a.caption;
    return id;
}

} // namespace

// m_keys is the dialog's working set. setKey changes it alone, and the caller reads it through
// keys() after the dialog is accepted.
PracticeKeysDialog::PracticeKeysDialog(const QMap<QString, QKeySequence> &keys, bool openAtStart, QWidget *parent,
                                       const review::ReviewSettings &review)
    : QDialog(parent), m_keys(keys)
{
    setWindowTitle(QStringLiteral("练习窗口设置"));
    setAccessibleName(QStringLiteral("练习窗口设置"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    for (const PracticeKeyAction &a : practiceKeyActions()) {
        // Each edit starts at the action's current key; an id missing from `keys` starts empty.
        auto *edit = new OneKeyEdit(m_keys.value(a.id), this);
        edit->setObjectName(QStringLiteral("key_") + a.id);
        edit->setAccessibleName(a.caption + QStringLiteral("的按键"));
        form->addRow(a.caption + QStringLiteral("："), edit);
        m_edits.insert(a.id, edit);
        // The id is copied so that the lambda keeps its own string, not a reference to the loop's
        // element.
        const QString id = a.id;
        // The handler may run more than once for one key. setKey with the key an action already
        // has is harmless, because its conflict check skips the action's own id.
        connect(edit, &QKeySequenceEdit::editingFinished, this, [this, id, edit] {
            // One key per action: only the first of a sequence set counts.
            const QKeySequence typed = edit->keySequence();
            // The same one-key rule as OneKeyEdit, for a sequence set by other means; an empty
            // edit clears the action.
            setKey(id, typed.isEmpty() ? QKeySequence() : QKeySequence(typed[0]));
        });
    }
    layout->addLayout(form);
    m_openAtStart = new QCheckBox(QStringLiteral("启动程序时打开练习窗口(&S)"), this);
    m_openAtStart->setAccessibleName(QStringLiteral("启动程序时打开练习窗口"));
    m_openAtStart->setChecked(openAtStart);
    layout->addWidget(m_openAtStart);

    auto *today = new QGroupBox(QStringLiteral("今日复习"), this);
    today->setAccessibleName(QStringLiteral("今日复习"));
    auto *todayForm = new QFormLayout(today);
    m_dailyLimit = new QSpinBox(today);
    m_dailyLimit->setObjectName(QStringLiteral("dailyLimit"));
    m_dailyLimit->setAccessibleName(QStringLiteral("每日复习上限"));
    // Zero is in range for both limits; the upper bounds come from ReviewSettings.
    m_dailyLimit->setRange(0, review::ReviewSettings::kMaxDailyLimit);
    m_dailyLimit->setSuffix(QStringLiteral(" 句"));
    m_dailyLimit->setValue(review.dailyLimit);
    m_newPerDay = new QSpinBox(today);
    m_newPerDay->setObjectName(QStringLiteral("newPerDay"));
    m_newPerDay->setAccessibleName(QStringLiteral("每日新句数"));
    m_newPerDay->setRange(0, review::ReviewSettings::kMaxNewPerDay);
    m_newPerDay->setSuffix(QStringLiteral(" 句"));
    m_newPerDay->setValue(review.newPerDay);
    m_reviewRecipe = new QComboBox(today);
    m_reviewRecipe->setObjectName(QStringLiteral("reviewRecipe"));
    m_reviewRecipe->setAccessibleName(QStringLiteral("复习方式"));
    // Each item's data holds the recipe's int value, which reviewSettings converts back into the
    // enum.
    for (const review::ReviewRecipe r :
         {review::ReviewRecipe::ListenAndSay, review::ReviewRecipe::RecallFromChinese, review::ReviewRecipe::Dictation})
        m_reviewRecipe->addItem(review::reviewRecipeName(r), int(r));
    // findData gives -1 for a value not among the three items, and the box is then left with no
    // current item.
    m_reviewRecipe->setCurrentIndex(m_reviewRecipe->findData(int(review.recipe)));
    // A label with a buddy lets the &-letter in its caption move the focus to that field.
    auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, today);
        label->setBuddy(field);
        todayForm->addRow(label, field);
    };
    addRow(QStringLiteral("每日复习上限(&L)："), m_dailyLimit);
    addRow(QStringLiteral("每日新句(&N)："), m_newPerDay);
    addRow(QStringLiteral("复习方式(&W)："), m_reviewRecipe);
    layout->addWidget(today);
    // The label stays empty until setKey refuses a key, and the next accepted key clears it.
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setAccessibleName(QStringLiteral("提示"));
    m_problem->setWordWrap(true);
    layout->addWidget(m_problem);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setAccessibleName(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setAccessibleName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Opening in the first key field would bind whatever key the learner
    // pressed next (even the one meant for the window) to the first action.
    buttons->button(QDialogButtonBox::Ok)->setFocus();
}

PracticeKeysDialog::~PracticeKeysDialog()
{
    // An edit that loses the focus as the dialog goes would report a key to
    // a dialog half gone.
    for (QKeySequenceEdit *edit : std::as_const(m_edits))
        edit->disconnect(this);
}

bool PracticeKeysDialog::openAtStart() const
{
    // Read live from the check box, so the answer reflects the dialog as it was closed.
    return m_openAtStart->isChecked();
}

review::ReviewSettings PracticeKeysDialog::reviewSettings() const
{
    // The three fields as they stand, taken straight from the widgets.
    return {m_dailyLimit->value(), m_newPerDay->value(), review::ReviewRecipe(m_reviewRecipe->currentData().toInt())};
}

QString PracticeKeysDialog::problem() const
{
    // The refusal message shown now; it is empty when the last key was accepted.
    return m_problem->text();
}

bool PracticeKeysDialog::setKey(const QString &id, const QKeySequence &key)
{
    // The edit may be null for an id the dialog has no row for; the key is still checked and
    // stored.
    QKeySequenceEdit *edit = m_edits.value(id);
    // Checked against the working set, not the window's keys. Clearing an action (an empty key)
    // never clashes.
    const QString other = practiceKeyConflict(m_keys, id, key);
    if (!other.isEmpty()) {
        // NativeText spells the key as the platform shows it, beside the caption of the action
        // that holds it.
        m_problem->setText(QStringLiteral("“%1”已经是“%2”的按键，请换一个。")
                               .arg(key.toString(QKeySequence::NativeText), captionOf(other)));
        // Putting the old key back keeps the edit and m_keys in agreement after a refusal.
        if (edit)
            edit->setKeySequence(m_keys.value(id));
        return false;
    }
    m_problem->clear();
    m_keys.insert(id, key);
    // An edit already showing the key is left untouched.
    if (edit && edit->keySequence() != key)
        edit->setKeySequence(key);
    return true;
}

} // namespace orvalen
