// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/sentencelistmodel.h"

namespace orvalen {

// Backs the practice window's sentence list. setMaterial and setFilter rebuild m_shown inside a
// model reset: m_shown holds the indexes that searchSentences returns for the material's
// sentences. data maps each row through m_shown back to the material. setHiding only repaints the
// rows already listed, because the hiding level changes their text but not which sentences are
// shown. With no material, the list is empty.
void PracticeSentenceModel::setMaterial(const PracticeMaterial *material)
{
    beginResetModel();
    m_material = material;
    m_shown = material ? searchSentences(*material, QString()) : QVector<int>();
    endResetModel();
}

int PracticeSentenceModel::setFilter(const QString &text)
{
    beginResetModel();
    m_shown = m_material ? searchSentences(*m_material, text) : QVector<int>();
    endResetModel();
    // The count is read after the reset, so it is the number of rows the view now has.
    return int(m_shown.size());
}

void PracticeSentenceModel::setHiding(HidingLevel level)
{
    if (level == m_hiding)
        return;
    m_hiding = level;
    if (!m_shown.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_shown.size()) - 1), {Qt::DisplayRole, Qt::AccessibleTextRole});
}

int PracticeSentenceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant PracticeSentenceModel::data(const QModelIndex &index, int role) const
{
    if (!m_material || !index.isValid() || index.row() >= m_shown.size())
        return {};
    // Rows hold material indexes, not positions. Row 0 of a filtered list may be sentence index
    // 12, and its label then shows 13, its number in the whole material.
    const int i = m_shown[index.row()];
    const PracticeSentence &s = m_material->sentences[i];
    const VisibleText text = visibleText(s.english, s.chinese, m_hiding);
    if (role == Qt::DisplayRole)
        return QStringLiteral("%1%2  %3  %4")
            .arg(i + 1)
            .arg(s.marked ? QStringLiteral(" ★") : QString(), text.english, text.chinese);
    if (role == Qt::AccessibleTextRole)
        return QStringLiteral("第%1句%2：%3 %4")
            .arg(i + 1)
            .arg(s.marked ? QStringLiteral("（生句本）") : QString(), text.english, text.chinese);
    if (role == Qt::UserRole)
        return i;
    return {};
}

} // namespace orvalen
