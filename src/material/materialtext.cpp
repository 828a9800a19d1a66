// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "material/materialtext.h"

#include "material/materialdb.h"

#include <vector>

namespace orvalen {

namespace {

struct TextParts {
    std::vector<QString> lines; // English, Chinese, English, Chinese, ...
    qsizetype chars = 0;
    int recordsRead = 0;
};

// Reads one table's records into `parts`, calling onBusy once, when the
// second record of the reading is reached.
void collect(MaterialDb &db, const QString &code, bool notebookOnly, const std::function<void()> &onBusy,
             TextParts &parts)
{
    db.OpenMaterialTable(code);
    MaterialCursor *cursor = db.cursor();
    if (!cursor)
        return;
    const QString chineseField = QStringLiteral("chinese");
    const QString englishField = QStringLiteral("english");
    const QString isreadedField = QStringLiteral("isreaded");
    for (cursor->MoveFirst(); !cursor->atEnd(); cursor->MoveNext()) {
        if (++parts.recordsRead == 2 && onBusy)
            onBusy();
        if (notebookOnly && !readFlag(cursor->field(isreadedField)).value_or(false))
            continue;
        // Null reads as an empty line, keeping the two-line pattern.
        for (const QString *name : {&englishField, &chineseField}) {
            parts.lines.push_back(cursor->field(*name).toString());
            parts.chars += parts.lines.back().size();
        }
    }
    cursor->Close();
}

// One allocation for the whole text: CR LF between a record's two lines,
// CR LF CR LF between records, nothing before the first or after the last.
QString join(const TextParts &parts)
{
    static const QString lineBreak = QStringLiteral("\r\n");
    static const QString recordBreak = QStringLiteral("\r\n\r\n");
    const qsizetype n = qsizetype(parts.lines.size());
    QString text;
    if (n == 0)
        return text;
    text.reserve(parts.chars + (n / 2) * lineBreak.size() + (n / 2 - 1) * recordBreak.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            text += (i % 2 == 1) ? lineBreak : recordBreak;
        text += parts.lines[std::size_t(i)];
    }
    return text;
}

} // namespace

QString ShowMaterialText(MaterialDb &db, const QString &code, bool notebookOnly, const std::function<void()> &onBusy)
{
    TextParts parts;
    collect(db, code, notebookOnly, onBusy, parts);
    return join(parts);
}

QString ShowNotebookText(MaterialDb &db, const std::function<void()> &onBusy)
{
    TextParts parts;
    collect(db, QStringLiteral("365"), true, onBusy, parts);
    collect(db, QStringLiteral("900"), true, onBusy, parts); // onBusy still fires once only
    return join(parts);
}

bool notebookReadable(MaterialDb &db)
{
    for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
        db.OpenMaterialTable(code);
        if (MaterialCursor *cursor = db.cursor()) {
            cursor->Close();
            return true;
        }
    }
    return false;
}

QString emptyNotebookMessage()
{
    return QStringLiteral("生句本是空的。播放时按“保存到生句本”按钮，就能把当前句子放进生句本。");
}

} // namespace orvalen
