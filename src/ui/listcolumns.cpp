// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/listcolumns.h"

#include "material/sentencelist.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace orvalen {

namespace {

class ColumnFitter final : public QObject {
public:
    explicit ColumnFitter(QTreeView *list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            fitSentenceColumns(m_list);
        return false;
    }

private:
    QTreeView *m_list;
};

} // namespace

void fitSentenceColumns(QTreeView *list)
{
    QHeaderView *header = list->header();
    const int shown = list->viewport()->width();
    const int hidden = 3; // Code, Mark and EndMark: one pixel each
    // The number column as designed (a fifteenth), never narrower than the
    // largest row number with the cell's margins.
    const int margins = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 8;
    const int number = std::max(shown / 15, list->fontMetrics().horizontalAdvance(QStringLiteral("32767")) + margins);
    const int text = std::max(0, shown - number - hidden);
    header->resizeSection(SentenceList::RowText, number);
    header->resizeSection(SentenceList::Chinese, text / 3);
    header->resizeSection(SentenceList::English, text - text / 3);
    for (int c : {SentenceList::Code, SentenceList::MarkCol, SentenceList::EndMarkCol})
        header->resizeSection(c, 1);
}

void keepSentenceColumnsFitted(QTreeView *list)
{
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->installEventFilter(new ColumnFitter(list));
    fitSentenceColumns(list);
}

} // namespace orvalen
