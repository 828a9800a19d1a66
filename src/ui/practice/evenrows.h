// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// Rows of one height in the lists that mix English and Chinese. A row's own
// size follows the fonts its text happens to use (the Chinese comes from a
// fallback font with a taller line than the Latin one), so rows with Chinese
// stood taller than rows without, and a list sized from a row without
// Chinese cut off its descenders. Every row gets the height of a line that
// holds both scripts.

#include <QAbstractItemView>
#include <QApplication>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvalen::ui {

// The height of one line of mixed English and Chinese in `font`, fallback
// fonts and descenders included.
inline int mixedLineHeight(const QFont &font)
{
    QTextLayout layout(QStringLiteral("Ågjpqy 中文句子，。"), font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    return int(std::ceil(line.height()));
}

class EvenRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The style's margins around a line, measured on Latin text alone so
        // they are the same for every row.
        QStyleOptionViewItem latin = option;
        initStyleOption(&latin, index);
        latin.text = QStringLiteral("Ag");
        const QWidget *widget = option.widget;
        const QStyle *style = widget ? widget->style() : QApplication::style();
        const int latinRow = style->sizeFromContents(QStyle::CT_ItemViewItem, &latin, QSize(), widget).height();
        const int margins = std::max(0, latinRow - QFontMetrics(latin.font).height());
        size.setHeight(mixedLineHeight(latin.font) + std::max(margins, 2));
        return size;
    }
};

// Gives `view` rows of one height, tall enough for both scripts.
inline void setEvenRows(QAbstractItemView *view)
{
    view->setItemDelegate(new EvenRowDelegate(view));
}

} // namespace orvalen::ui
