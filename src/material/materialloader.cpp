// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialdb.h"
#include "material/sentencelist.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace orvalen {

void LoadMaterialList(MaterialDb &db, SentenceList &list, const QString &code, bool notebook)
{
    db.OpenMaterialTable(code);
    MaterialCursor *cursor = db.cursor();
    if (!cursor)
        return; // no file or no table: nothing to read, the loop must not start

    const QString chineseField = QStringLiteral("chinese");
    const QString englishField = QStringLiteral("english");
    const QString sndbeginField = QStringLiteral("sndbegin");
    const QString isreadedField = QStringLiteral("isreaded");

    std::vector<SentenceRow> rows;
    int number = list.ItemCounter; // counted wide, stored saturated below
    std::int32_t prev = 0;         // the end of the record before, in this table
    for (cursor->MoveFirst(); !cursor->atEnd(); cursor->MoveNext()) {
        const std::optional<std::int32_t> end = readPosition(cursor->field(sndbeginField));
        // An unreadable isreaded counts as not in the notebook.
        if (!notebook || readFlag(cursor->field(isreadedField)).value_or(false)) {
            SentenceRow row;
            row.number = QString::number(++number);
            row.chinese = cursor->field(chineseField).toString();
            row.english = cursor->field(englishField).toString();
            row.code = code;
            if (notebook) {
                row.mark = prev;
                row.endMark = end;
            } else {
                row.mark = end.value_or(prev);
            }
            rows.push_back(std::move(row));
        }
        // Records without a row carry their end on too, and an unreadable end
        // leaves the carried one as it was.
        if (end)
            prev = *end;
    }
    cursor->Close();

    list.ItemCounter = std::int16_t(std::min(number, int(std::numeric_limits<std::int16_t>::max())));
    list.append(std::move(rows));
}

} // namespace orvalen
