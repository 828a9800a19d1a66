#include "ui/practice/recipeeditor.h"

#include "app/dialogs.h"
#include "learner/recipestore.h"

#include <iterator>

#include <QComboBox>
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

enum Column { KindCol, CountCol, SpeedCol, SecondsCol, FactorCol, ColumnCount };

QPushButton *button(QWidget *parent, const QString &caption, const QString &accessible)
{
    auto *b = new QPushButton(caption, parent);
    b->setAccessibleName(accessible);
    b->setAutoDefault(false);
    return b;
}

} // namespace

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
    m_hiding->addItem(QStringLiteral("按我的设置"), -1);
    for (int level = 0; level < 4; ++level)
        m_hiding->addItem(hidingLevelName(hidingLevelFromInt(level)), level);
    form->addRow(QStringLiteral("隐藏(&H)："), m_hiding);
    right->addLayout(form);
    m_steps = new QTableWidget(0, ColumnCount, this);
    m_steps->setAccessibleName(QStringLiteral("步骤"));
    m_steps->setHorizontalHeaderLabels(
        {QStringLiteral("步骤"), QStringLiteral("遍数"), QStringLiteral("语速"), QStringLiteral("停顿秒数"),
         QStringLiteral("× 句长")});
    m_steps->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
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
    connect(m_addStep, &QPushButton::clicked, this, [this] { addStep(RecipeStep::listen(1)); });
    connect(m_removeStep, &QPushButton::clicked, this, &RecipeEditor::removeStep);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_recipes.size())
            showRecipe(m_recipes[row]);
    });
    reload({});
}

void RecipeEditor::reload(const QString &selectName)
{
    m_recipes = allRecipes(m_store);
    const QSignalBlocker block(m_list);
    m_list->clear();
    int selectRow = 0;
    for (int i = 0; i < m_recipes.size(); ++i) {
        const Recipe &r = m_recipes[i];
        m_list->addItem(r.builtIn ? r.name + QStringLiteral("（内置）") : r.name);
        if (r.name == selectName)
            selectRow = i;
    }
    m_list->setCurrentRow(selectRow);
    if (!m_recipes.isEmpty())
        showRecipe(m_recipes[selectRow]);
}

void RecipeEditor::select(const QString &name)
{
    for (int i = 0; i < m_recipes.size(); ++i)
        if (m_recipes[i].name == name)
            m_list->setCurrentRow(i);
}

const Recipe *RecipeEditor::selected() const
{
    const int row = m_list->currentRow();
    return row >= 0 && row < m_recipes.size() ? &m_recipes[row] : nullptr;
}

void RecipeEditor::showRecipe(const Recipe &recipe)
{
    m_editing = recipe.builtIn ? QString() : recipe.name;
    m_name->setText(recipe.name);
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

void RecipeEditor::addStep(const RecipeStep &step)
{
    const int row = m_steps->rowCount();
    m_steps->insertRow(row);
    auto *kind = new QComboBox(m_steps);
    kind->setAccessibleName(QStringLiteral("第%1步的种类").arg(row + 1));
    const RecipeStep::Kind kinds[] = {RecipeStep::Kind::Listen,   RecipeStep::Kind::Gap,
                                      RecipeStep::Kind::Dictation, RecipeStep::Kind::ShowText,
                                      RecipeStep::Kind::Advance,   RecipeStep::Kind::Record,
                                      RecipeStep::Kind::Compare,   RecipeStep::Kind::Shadow};
    const QString names[] = {QStringLiteral("听"),     QStringLiteral("停顿"),   QStringLiteral("听写"),
                             QStringLiteral("显示全文"), QStringLiteral("下一句"), QStringLiteral("录音"),
                             QStringLiteral("对比"),   QStringLiteral("边听边录")};
    static_assert(std::size(kinds) == std::size(names));
    for (int i = 0; i < int(std::size(kinds)); ++i) {
        kind->addItem(names[i], stepKindKey(kinds[i]));
        if (kinds[i] == step.kind)
            kind->setCurrentIndex(i);
    }
    m_steps->setCellWidget(row, KindCol, kind);
    m_steps->setItem(row, CountCol, new QTableWidgetItem(QString::number(step.count)));
    m_steps->setItem(row, SpeedCol, new QTableWidgetItem(QString::number(step.speed)));
    m_steps->setItem(row, SecondsCol, new QTableWidgetItem(QString::number(step.seconds)));
    m_steps->setItem(row, FactorCol, new QTableWidgetItem(QString::number(step.factor)));
}

void RecipeEditor::removeStep()
{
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
    const auto number = [this](int row, int col) {
        const QTableWidgetItem *item = m_steps->item(row, col);
        bool ok = false;
        const double v = item ? item->text().trimmed().toDouble(&ok) : 0.0;
        // Text that is not a number is no count and no speed: refused below.
        return ok ? v : -1.0;
    };
    for (int row = 0; row < m_steps->rowCount(); ++row) {
        const auto *kind = qobject_cast<QComboBox *>(m_steps->cellWidget(row, KindCol));
        RecipeStep s;
        s.kind = stepKindFromKey(kind ? kind->currentData().toString() : QString()).value_or(RecipeStep::Kind::Listen);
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
    Recipe r{QStringLiteral("新方案"), {RecipeStep::listen(1), RecipeStep::gap(1.0, 1.0), RecipeStep::advance()}, {}, false};
    showRecipe(r);
    m_editing.clear();
    m_name->setFocus();
    m_name->selectAll();
}

void RecipeEditor::copyRecipe()
{
    const Recipe *from = selected();
    if (!from)
        return;
    Recipe r = *from;
    r.builtIn = false;
    r.name = from->name + QStringLiteral(" 副本");
    showRecipe(r);
    m_editing.clear();
}

bool RecipeEditor::saveRecipe()
{
    const Recipe r = formRecipe();
    QString error;
    if (!m_store.save(r, m_editing, &error)) {
        m_dialogs.message(QStringLiteral("这个练习方案不能保存：\n") + error, m_title, MsgButtons::Ok,
                          MsgIcon::Exclamation);
        return false;
    }
    reload(r.name);
    return true;
}

void RecipeEditor::deleteRecipe()
{
    const Recipe *r = selected();
    if (!r || r->builtIn)
        return;
    if (m_dialogs.message(QStringLiteral("删除练习方案“%1”？").arg(r->name), m_title, MsgButtons::YesNo,
                          MsgIcon::Question)
        != MsgAnswer::Yes)
        return;
    QString error;
    if (!m_store.remove(r->name, &error))
        m_dialogs.message(error, m_title, MsgButtons::Ok, MsgIcon::Exclamation);
    reload({});
}

} // namespace orvalen
