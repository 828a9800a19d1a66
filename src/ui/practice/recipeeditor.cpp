// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/recipeeditor.h"

#include "app/dialogs.h"
#include "learner/recipestore.h"

#include <iterator>

#include <QApplication>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace orvalen {

namespace {

// Column indexes of the steps table in header order; ColumnCount is one past the last, so the
// table is built with exactly five columns.
enum Column { KindCol, CountCol, SpeedCol, SecondsCol, FactorCol, ColumnCount };

// kKinds and kKindNames are parallel arrays: entry i of one is named by entry i of the other, and
// the delegate's combo box lists the kinds in this order.
const RecipeStep::Kind kKinds[] = {RecipeStep::Kind::Listen,   RecipeStep::Kind::Gap,     RecipeStep::Kind::Dictation,
                                   RecipeStep::Kind::ShowText, RecipeStep::Kind::Advance, RecipeStep::Kind::Record,
                                   RecipeStep::Kind::Compare,  RecipeStep::Kind::Shadow};
const char *const kKindNames[] = {"听", "停顿", "听写", "显示全文", "下一句", "录音", "对比", "边听边录"};
// Keeps both arrays the same length, so a kind added without its name fails to compile instead of
// reading past kKindNames.
static_assert(std::size(kKinds) == std::size(kKindNames));

// Finds a kind's display name by linear search over kKinds.
QString kindName(RecipeStep::Kind kind)
{
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i] == kind)
            return QString::fromUtf8(kKindNames[i]);
    // A kind missing from kKinds gets an empty name, so its cell shows blank.
    return {};
}

// A step's kind is a cell like the others: the arrow keys pass over it, and
// its list of kinds opens only when the cell is edited (F2, typing, a
// double click), so moving through the table never changes a step.
class StepKindDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A fresh combo box is built each time the cell is edited, holding every kind's name with its
    // stepKindKey as item data; the accessible name counts steps from 1, so row 0 reads as step 1.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *box = new QComboBox(parent);
        box->setAccessibleName(QStringLiteral("第%1步的种类").arg(index.row() + 1));
        for (std::size_t i = 0; i < std::size(kKinds); ++i)
            box->addItem(QString::fromUtf8(kKindNames[i]), stepKindKey(kKinds[i]));
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // Selects the item whose data equals the key kept under Qt::UserRole; findData gives -1
        // for a missing or unknown key, and std::max turns that into the first kind.
        box->setCurrentIndex(std::max(0, box->findData(index.data(Qt::UserRole))));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Both read first: a change of the cell sets the open editor anew.
        const auto *box = static_cast<QComboBox *>(editor);
        const QString name = box->currentText();
        const QVariant key = box->currentData();
        // The key under Qt::UserRole is what formRecipe reads; the name under DisplayRole is only
        // what the learner sees.
        model->setData(index, key, Qt::UserRole);
        model->setData(index, name, Qt::DisplayRole);
    }
};

// With autoDefault off, a button does not become the dialog's default just because it has the
// focus, so Enter pressed on it does not fall to another action.
QPushButton *button(QWidget *parent, const QString &caption, const QString &accessible)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(accessible);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The dialog is split into the recipe list with its buttons on the left and the editing form on
// the right, at widths 1:2; reload at the end fills the list and shows the first recipe.
RecipeEditor::RecipeEditor(RecipeStore &store, Dialogs &dialogs, const QString &appTitle, QWidget *parent)
    : QDialog(parent), m_store(store), m_dialogs(dialogs), m_title(appTitle)
{
    setWindowTitle(QStringLiteral("练习方案"));
    setAccessibleName(QStringLiteral("练习方案编辑"));
    auto *layout = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    m_list = new QListWidget(this);
    m_list->setAccessibleName(QStringLiteral("练习方案列表"));
    left->addWidget(m_list);
    auto *listButtons = new QHBoxLayout;
    auto *create = button(this, QStringLiteral("新建(&N)"), QStringLiteral("新建练习方案"));
    auto *copy = button(this, QStringLiteral("复制(&C)"), QStringLiteral("复制练习方案"));
    m_delete = button(this, QStringLiteral("删除(&D)"), QStringLiteral("删除练习方案"));
    listButtons->addWidget(create);
    listButtons->addWidget(copy);
    listButtons->addWidget(m_delete);
    left->addLayout(listButtons);
    layout->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    auto *form = new QFormLayout;
    m_name = new QLineEdit(this);
    m_name->setAccessibleName(QStringLiteral("方案名称"));
    form->addRow(QStringLiteral("名称(&M)："), m_name);
    m_hiding = new QComboBox(this);
    m_hiding->setAccessibleName(QStringLiteral("练习时的隐藏程度"));
    // Data -1 means the recipe sets no hiding level, which formRecipe keeps as an empty optional;
    // the four levels after it carry data 0 to 3, so a level's index is level + 1.
    m_hiding->addItem(QStringLiteral("按我的设置"), -1);
    for (int level = 0; level < 4; ++level)
        m_hiding->addItem(hidingLevelName(hidingLevelFromInt(level)), level);
    form->addRow(QStringLiteral("隐藏(&H)："), m_hiding);
    right->addLayout(form);
    m_steps = new QTableWidget(0, ColumnCount, this);
    m_steps->setAccessibleName(QStringLiteral("步骤"));
    m_steps->setHorizontalHeaderLabels({QStringLiteral("步骤"), QStringLiteral("遍数"), QStringLiteral("语速"),
                                        QStringLiteral("停顿秒数"), QStringLiteral("× 句长")});
    m_steps->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Parented to the table so the delegate lives as long as it; only the kind column uses it, the
    // other cells edit as plain text.
    m_steps->setItemDelegateForColumn(KindCol, new StepKindDelegate(m_steps));
    // Typing, F2 or a double click starts editing; arrow keys alone only move between cells.
    m_steps->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    right->addWidget(m_steps);
    auto *stepButtons = new QHBoxLayout;
    m_addStep = button(this, QStringLiteral("添加步骤(&A)"), QStringLiteral("添加步骤"));
    m_removeStep = button(this, QStringLiteral("删除步骤(&R)"), QStringLiteral("删除步骤"));
    m_save = button(this, QStringLiteral("保存(&S)"), QStringLiteral("保存练习方案"));
    auto *close = button(this, QStringLiteral("关闭"), QStringLiteral("关闭"));
    stepButtons->addWidget(m_addStep);
    stepButtons->addWidget(m_removeStep);
    stepButtons->addStretch();
    stepButtons->addWidget(m_save);
    stepButtons->addWidget(close);
    right->addLayout(stepButtons);
    layout->addLayout(right, 2);

    connect(create, &QPushButton::clicked, this, &RecipeEditor::newRecipe);
    connect(copy, &QPushButton::clicked, this, &RecipeEditor::copyRecipe);
    connect(m_delete, &QPushButton::clicked, this, &RecipeEditor::deleteRecipe);
    connect(m_save, &QPushButton::clicked, this, &RecipeEditor::saveRecipe);
    // A new step is always a single listen; its kind is changed in the table afterwards.
    connect(m_addStep, &QPushButton::clicked, this, [this] { addStep(RecipeStep::listen(1)); });
    connect(m_removeStep, &QPushButton::clicked, this, &RecipeEditor::removeStep);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // A row chosen by the learner is shown at once; reload blocks this signal and shows its recipe
    // itself.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_recipes.size())
            showRecipe(m_recipes[row]);
    });
    reload({});
}

// Rereads every recipe from the store and selects the one named selectName, or row 0 when none
// matches; if names repeat, the last match wins.
void RecipeEditor::reload(const QString &selectName)
{
    m_recipes = allRecipes(m_store);
    // Blocked so clearing and refilling the list does not show a recipe for each passing row
    // change.
    const QSignalBlocker block(m_list);
    m_list->clear();
    int selectRow = 0;
    for (int i = 0; i < m_recipes.size(); ++i) {
        const Recipe &r = m_recipes[i];
        // The built-in mark is added in the list only; m_recipes keeps the plain name, which
        // selectName and select compare against.
        m_list->addItem(r.builtIn ? r.name + QStringLiteral("（内置）") : r.name);
        if (r.name == selectName)
            selectRow = i;
    }
    m_list->setCurrentRow(selectRow);
    // With no recipes at all nothing is selected and the form keeps whatever it showed before.
    if (!m_recipes.isEmpty())
        showRecipe(m_recipes[selectRow]);
}

// Unlike reload this leaves the list's signal live, so the chosen row is shown through
// currentRowChanged.
void RecipeEditor::select(const QString &name)
{
    for (int i = 0; i < m_recipes.size(); ++i)
        if (m_recipes[i].name == name)
            m_list->setCurrentRow(i);
}

// Points into m_recipes, so it holds only until the next reload replaces that vector.
const Recipe *RecipeEditor::selected() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_recipes.size() ? &m_recipes[row] : nullptr;
}

void RecipeEditor::showRecipe(const Recipe &recipe)
{
    // m_editing is the stored name handed to the store's save as the recipe being edited; it is
    // empty for built-in recipes.
    m_editing = recipe.builtIn ? QString() : recipe.name;
    m_name->setText(recipe.name);
    // No level shows index 0; level n shows index n + 1, so level 2 shows item 3.
    m_hiding->setCurrentIndex(recipe.hiding ? int(*recipe.hiding) + 1 : 0);
    m_steps->setRowCount(0);
    for (const RecipeStep &s : recipe.steps)
        addStep(s);
    // Built-in recipes are shown, not changed.
    const bool editable = !recipe.builtIn;
    m_name->setReadOnly(!editable);
    m_hiding->setEnabled(editable);
    m_steps->setEnabled(editable);
    m_save->setEnabled(editable);
    m_delete->setEnabled(editable);
    m_addStep->setEnabled(editable);
    m_removeStep->setEnabled(editable);
}

// Every field is written as text, even those the step's kind does not use; formRecipe later reads
// only the ones that kind needs.
void RecipeEditor::addStep(const RecipeStep &step)
{
    const int row = m_steps->rowCount();
    m_steps->insertRow(row);
    auto *kind = new QTableWidgetItem(kindName(step.kind));
    kind->setData(Qt::UserRole, stepKindKey(step.kind));
    m_steps->setItem(row, KindCol, kind);
    m_steps->setItem(row, CountCol, new QTableWidgetItem(QString::number(step.count)));
    m_steps->setItem(row, SpeedCol, new QTableWidgetItem(QString::number(step.speed)));
    m_steps->setItem(row, SecondsCol, new QTableWidgetItem(QString::number(step.seconds)));
    m_steps->setItem(row, FactorCol, new QTableWidgetItem(QString::number(step.factor)));
}

void RecipeEditor::removeStep()
{
    // Removes the current row, or the last when none is current; an empty table is left as it is.
    const int row = m_steps->currentRow() >= 0 ? m_steps->currentRow() : m_steps->rowCount() - 1;
    if (row >= 0)
        m_steps->removeRow(row);
}

Recipe RecipeEditor::formRecipe() const
{
    Recipe r;
    r.name = m_name->text().trimmed();
    const int hiding = m_hiding->currentData().toInt();
    if (hiding >= 0)
        r.hiding = hidingLevelFromInt(hiding);
    // A missing cell also gives -1.0; "1.5 " trims to 1.5, while "1,5" does not parse and gives
    // -1.0.
    const auto number = [this](int row, int col) {
        const QTableWidgetItem *item = m_steps->item(row, col);
        bool ok = false;
        const double v = item ? item->text().trimmed().toDouble(&ok) : 0.0;
        // Text that is not a number is no count and no speed: refused below.
        return ok ? v : -1.0;
    };
    for (int row = 0; row < m_steps->rowCount(); ++row) {
        const QTableWidgetItem *kind = m_steps->item(row, KindCol);
        RecipeStep s;
        s.kind =
            stepKindFromKey(kind ? kind->data(Qt::UserRole).toString() : QString()).value_or(RecipeStep::Kind::Listen);
        // Listen takes count and speed, Gap, Record and Shadow take seconds and factor, other
        // kinds none; unread fields keep RecipeStep's defaults. The count is truncated, so 2.7
        // becomes 2.
        if (s.kind == RecipeStep::Kind::Listen) {
            s.count = int(number(row, CountCol));
            s.speed = number(row, SpeedCol);
        } else if (s.kind == RecipeStep::Kind::Gap || s.kind == RecipeStep::Kind::Record
                   || s.kind == RecipeStep::Kind::Shadow) {
            s.seconds = number(row, SecondsCol);
            s.factor = number(row, FactorCol);
        }
        r.steps << s;
    }
    return r;
}

void RecipeEditor::newRecipe()
{
    // A new recipe is a listen, a gap and an advance, not built in, so every control is enabled
    // for it.
    Recipe r{
        QStringLiteral("新方案"), {RecipeStep::listen(1), RecipeStep::gap(1.0, 1.0), RecipeStep::advance()}, {}, false};
    showRecipe(r);
    // showRecipe set m_editing to the new recipe's name; clearing it makes saving store a new
    // recipe rather than edit one that may already bear that name.
    m_editing.clear();
    m_name->setFocus();
    m_name->selectAll();
}

// Built-in recipes can be copied too: the copy is marked as the learner's own and so becomes
// editable; nothing is stored until saved.
void RecipeEditor::copyRecipe()
{
    const Recipe *from = selected();
    if (!from)
        return;
    Recipe r = *from;
    r.builtIn = false;
    r.name = from->name + QStringLiteral(" 副本");
    showRecipe(r);
    // Cleared for the same reason as in newRecipe: the copy is saved as a new recipe.
    m_editing.clear();
}

// Returns whether the store took the recipe; on failure its error is shown and the form keeps the
// unsaved values.
bool RecipeEditor::saveRecipe()
{
    // A value still being typed in a cell is part of what is saved (Alt+S
    // does not take the focus from it).
    if (QWidget *editor = QApplication::focusWidget(); editor && m_steps->viewport()->isAncestorOf(editor))
        QMetaObject::invokeMethod(m_steps, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    const Recipe r = formRecipe();
    QString error;
    if (!m_store.save(r, m_editing, &error)) {
        m_dialogs.message(QStringLiteral("这个练习方案不能保存：\n") + error, m_title, MsgButtons::Ok,
                          MsgIcon::Exclamation);
        return false;
    }
    // Reselects the saved recipe by its trimmed name, so the list shows it as stored.
    reload(r.name);
    return true;
}

void RecipeEditor::deleteRecipe()
{
    const Recipe *r = selected();
    // Nothing is selected or the recipe is built in: there is nothing to delete.
    if (!r || r->builtIn)
        return;
    if (m_dialogs.message(QStringLiteral("删除练习方案“%1”？").arg(r->name), m_title, MsgButtons::YesNo,
                          MsgIcon::Question)
        != MsgAnswer::Yes)
        return;
    QString error;
    if (!m_store.remove(r->name, &error))
        m_dialogs.message(error, m_title, MsgButtons::Ok, MsgIcon::Exclamation);
    // Reloads even when removal failed, so the list matches the store; the first row is then
    // selected.
    reload({});
}

} // namespace orvalen
