// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "playerfixture.h"

#include "materialfixture.h"
#include "testpaths.h"

#include "material/materialschema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <stdexcept>

namespace orvalen::test {

// For code "365" and k 3 this gives "365 中 3"; course records and Harness rows both use it, so
// rows in the list and records in the database carry the same text.
QString chineseOf(const QString &code, int k)
{
    return QStringLiteral("%1 中 %2").arg(code).arg(k);
}

QString englishOf(const QString &code, int k)
{
    return QStringLiteral("%1 en %2").arg(code).arg(k);
}

// Sentence k gets sndbegin k * 100 and is marked only when k is in `marked`. For example,
// course("365", 3, {2}) gives sndbegin 100, 200 and 300 and marks only the second. When n is 0 or
// less the list is empty.
QList<Sentence> course(const QString &code, int n, const QSet<int> &marked)
{
    QList<Sentence> out;
    for (int k = 1; k <= n; ++k)
        out.append({chineseOf(code, k), englishOf(code, k), k * 100, marked.contains(k)});
    return out;
}

ProgramFolder::ProgramFolder()
{
    app.AppTitle = builtTitle();
    // AppDir is the temporary directory in native form with a trailing separator.
    app.AppDir = QDir::toNativeSeparators(m_dir.path()) + QDir::separator();
    QDir(m_dir.path()).mkpath(QStringLiteral("source"));
    // Only codes 365 and 900 get a file. Opening for writing creates it empty, and a failure
    // throws so no test runs without it.
    for (const QString &code : {QStringLiteral("365"), QStringLiteral("900")}) {
        QFile f(audio(code));
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot create an audio file");
    }
}

QString ProgramFolder::audio(const QString &code) const
{
    return app.file(QString(QStringLiteral("source/") + code + QStringLiteral(".sec")));
}

void ProgramFolder::removeAudio(const QString &code)
{
    QFile::remove(audio(code));
}

void ProgramFolder::addTable(const QString &code, const QList<Sentence> &sentences)
{
    Connection c(app.file(kMaterialDatabaseFile));
    // The table and all its rows are committed together, and only once every insert has succeeded.
    // A throw skips the commit.
    c.db().transaction();
    {
        // The query lives in its own scope, so it is destroyed before the connection it uses.
        QString error;
        if (!createMaterialTable(c.db(), code, &error))
            throw std::runtime_error(error.toStdString());
        QSqlQuery q(c.db());
        // The table name en<code> cannot be bound, so it is put into the statement text. The four
        // values are bound by position in column order.
        q.prepare(QStringLiteral("INSERT INTO en%1 (chinese, english, sndbegin, isreaded) "
                                 "VALUES (?, ?, ?, ?)")
                      .arg(code));
        for (const Sentence &s : sentences) {
            q.addBindValue(s.chinese);
            q.addBindValue(s.english);
            q.addBindValue(s.sndbegin);
            // The flag is stored as 1 or 0.
            q.addBindValue(s.marked ? 1 : 0);
            if (!q.exec())
                throw std::runtime_error("cannot insert a test record");
        }
    }
    c.db().commit();
}

std::optional<bool> ProgramFolder::marked(const QString &code, const QString &chinese) const
{
    Connection c(app.file(kMaterialDatabaseFile));
    std::optional<bool> result;
    {
        QSqlQuery q(c.db());
        // When several records share the text, ORDER BY rowid makes the earliest inserted one
        // decide.
        q.prepare(QStringLiteral("SELECT isreaded FROM en%1 WHERE chinese = ? ORDER BY rowid").arg(code));
        q.addBindValue(chinese);
        // A missing table, a failed query or no matching row leaves the result empty. Otherwise
        // any nonzero isreaded counts as marked.
        if (q.exec() && q.next())
            result = q.value(0).toInt() != 0;
    }
    return result;
}

Harness::Harness()
{
    // The player starts with no material chosen, sentence 1 current and three resume slots at 1.
    SavedSettings first;
    first.MaterialIndex = kMaterialNone;
    first.CurrentNumber = 1;
    first.ResumeSlots = {1, 1, 1};
    player.load(first);
}

void Harness::normalRows(const QString &code, const std::vector<std::optional<std::int32_t>> &marks)
{
    list.clear();
    list.NotebookMode = false;
    std::vector<SentenceRow> rows;
    int k = 0;
    for (const auto &mark : marks) {
        ++k;
        // Row k gets k as its text id and the given mark as its begin; its end stays empty.
        rows.push_back({QString::number(k), chineseOf(code, k), englishOf(code, k), code, mark, std::nullopt});
    }
    list.append(std::move(rows));
}

void Harness::notebookRows(const std::vector<NotebookRow> &rows)
{
    list.clear();
    list.NotebookMode = true;
    std::vector<SentenceRow> out;
    int k = 0;
    for (const NotebookRow &r : rows) {
        ++k;
        out.push_back({QString::number(k), chineseOf(r.code, k), englishOf(r.code, k), r.code, r.begin, r.end});
    }
    list.append(std::move(out));
}

void Harness::playingWholeList()
{
    state().RangeStart = 1;
    // The range covers rows 1 to the list's count, narrowed to 16 bits.
    state().RangeEnd = std::int16_t(list.count());
    state().CurrentNumber = 1;
    // Rows are numbered from 1. If row 1's code has no audio file, the scripted Open fails and
    // Play returns false.
    const QString path = folder.audio(list.row(1)->code);
    component.Open(path, QString());
    component.Play();
    state().CurrentFile = path;
    // The setup calls are cleared, so tests see only the calls made after this point.
    component.calls.clear();
}

} // namespace orvalen::test
