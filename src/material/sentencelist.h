// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvalen {

// One row of the sentence list. Audio positions are whole numbers in the
// position unit (10 ms), with "unreadable" as a state of its own.
struct SentenceRow {
    QString number;                      // the running number shown in the first column
    QString chinese;                     // column 1
    QString english;                     // column 2
    QString code;                        // column 3: "365" or "900", names the audio file
    std::optional<std::int32_t> mark;    // column 4
    std::optional<std::int32_t> endMark; // column 5, notebook rows only
};

// The in-memory sentence table of the material being played, and the model
// behind the on-demand page's list. Rows are addressed from 1 in loading
// order; nothing sorts them and no single row changes once appended.
class SentenceList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { RowText = 0, Chinese = 1, English = 2, Code = 3, MarkCol = 4, EndMarkCol = 5 };
    static constexpr int kColumnCount = 6;

    explicit SentenceList(QObject *parent = nullptr);

    // List state owned beside the rows.
    std::int16_t ItemCounter = 0;
    bool NotebookMode = false;

    int count() const { return int(m_rows.size()); }
    void clear();
    void append(SentenceRow row);
    void append(std::vector<SentenceRow> rows); // one model reset for a whole load

    // Row k counted from 1; nullptr when there is no such row.
    const SentenceRow *row(int k) const;

    std::optional<std::int32_t> Mark(int k) const;
    std::optional<std::int32_t> EndMark(int k) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<SentenceRow> m_rows;
};

} // namespace orvalen
