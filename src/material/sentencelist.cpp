// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/sentencelist.h"

namespace orvalen {

// Keeps the rows in a vector and serves them to views as a flat Qt table model. The append methods
// wrap each insertion in begin/endInsertRows, and clear resets the model. row, Mark and EndMark
// count rows from 1, while data() takes the model's own 0-based row index.
SentenceList::SentenceList(QObject *parent) : QAbstractTableModel(parent) {}

void SentenceList::clear()
{
    // An empty list sends no reset to the views.
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void SentenceList::append(SentenceRow row)
{
    const int at = count();
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void SentenceList::append(std::vector<SentenceRow> rows)
{
    if (rows.empty())
        return;
    const int at = count();
    // The inserted range is inclusive: with 3 rows, appending 2 announces model rows 3 to 4.
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    m_rows.reserve(m_rows.size() + rows.size());
    for (SentenceRow &r : rows)
        m_rows.push_back(std::move(r));
    endInsertRows();
}

const SentenceRow *SentenceList::row(int k) const
{
    // k = 0 and any k above count() give nullptr.
    if (k < 1 || k > count())
        return nullptr;
    return &m_rows[std::size_t(k - 1)];
}

std::optional<std::int32_t> SentenceList::Mark(int k) const
{
    const SentenceRow *r = row(k);
    // A missing row and an unreadable mark both give nullopt.
    return r ? r->mark : std::nullopt;
}

std::optional<std::int32_t> SentenceList::EndMark(int k) const
{
    const SentenceRow *r = row(k);
    return r ? r->endMark : std::nullopt;
}

int SentenceList::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has children, so the table stays flat.
    return parent.isValid() ? 0 : count();
}

int SentenceList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

static QString positionText(const std::optional<std::int32_t> &p)
{
    // An unreadable position shows as an empty cell.
    return p ? QString::number(*p) : QString();
}

QVariant SentenceList::data(const QModelIndex &index, int role) const
{
    // Every role but display gives an empty QVariant.
    if (!index.isValid() || index.row() >= count() || role != Qt::DisplayRole)
        return {};
    const SentenceRow &r = m_rows[std::size_t(index.row())];
    switch (index.column()) {
    case RowText:
        return r.number;
    case Chinese:
        return r.chinese;
    case English:
        return r.english;
    case Code:
        return r.code;
    case MarkCol:
        return positionText(r.mark);
    case EndMarkCol:
        return positionText(r.endMark);
    }
    return {};
}

QVariant SentenceList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case RowText:
        return QStringLiteral("序");
    case Chinese:
        return QStringLiteral("中文");
    case English:
        return QStringLiteral("英文");
    // The Code, mark and end-mark columns get an empty header.
    default:
        return QString();
    }
}

} // namespace orvalen
