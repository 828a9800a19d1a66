// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "practice/practicematerial.h"

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "material/coursedb.h"
#include "material/materialdb.h"
#include "material/rowkeys.h"
#include "material/sentencelist.h"
#include "review/dailysentence.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>

namespace orvalen {

namespace {

// The loader asks the learner nothing; only marking does, and it is not used here.
class NoDialogs final : public Dialogs {
public:
    MsgAnswer message(const QString &, const QString &, MsgButtons, MsgIcon) override { return MsgAnswer::Ok; }
    std::optional<QString> input(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QString> openFile(const QString &, const QString &) override { return {}; }
    std::optional<QString> saveFile(const QString &, const QString &, bool) override { return {}; }
};

// A row without a readable end ends where the row before it ends, as the
// sentence player's walk treats it.
std::int32_t carriedEnd(const SentenceList &list, int k)
{
    for (; k >= 1; --k)
        if (const auto mark = list.Mark(k))
            return *mark;
    return 0;
}

// What the sentence reader leaves out, as the main window never shows it:
// the courses' usage notes, the sentences' ids and where they speak, by record (Chinese text
// and end mark, which name a record as the notebook does).
struct Extras {
    QString note;
    qint64 id = 0;
    std::int64_t speechStart = 0;
    std::int64_t speechEnd = 0;
};
using Notes = QHash<QPair<QString, std::int32_t>, Extras>;

// Every course's extras, read from the database once; a database of an
// earlier edition gives no notes and no ids.
QHash<QString, Notes> readNotes(const AppContext &app)
{
    QHash<QString, Notes> notes;
    QString error;
    const auto courses = readCourses(app.learnerFile(u"cEnglish.mdb"), &error);
    if (!courses)
        return notes;
    for (const auto &[code, records] : *courses)
        for (const CourseRecord &r : records)
            if (!r.note.isEmpty() || r.id > 0 || r.speechFound())
                notes[code].insert({r.chinese, std::int32_t(r.sndbegin)},
                                   {r.note, r.id, r.speechFound() ? r.speechStart : 0, r.speechEnd});
    return notes;
}

// The calendar rules the course tool keeps in a table of its own in the
// sentence database; none in a copy made before there were any.
QHash<qint64, QString> readCalendar(const QString &file)
{
    QHash<qint64, QString> rules;
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("orvalen-course-calendar-%1").arg(++serial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT sentence_id, rule FROM sentence_calendar")))
                while (q.next())
                    rules.insert(q.value(0).toLongLong(), q.value(1).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return rules;
}

// Where the sentence-a-day course opens on a date; reckoned here, on the
// loader's thread, as the Chinese calendar takes a moment.
int todaysRowOf(const PracticeMaterial &course, const QHash<qint64, QString> &calendar, QDate date)
{
    QList<review::TaggedRow> tagged;
    for (int i = 0; i < course.sentences.size(); ++i)
        if (const auto rule = calendar.constFind(course.sentences[i].id); rule != calendar.cend())
            tagged << review::TaggedRow{i + 1, *rule};
    const QList<int> rows = review::DailySentences(int(course.sentences.size()), tagged).rowsFor(date);
    return rows.isEmpty() ? 0 : rows.first();
}

PracticeMaterial loadCourse(MaterialDb &db, const AppContext &app, const QString &code, const QString &title,
                            const Notes &notes)
{
    SentenceList all;
    LoadMaterialList(db, all, code, false);
    SentenceList notebook;
    notebook.NotebookMode = true;
    LoadMaterialList(db, notebook, code, true);
    // A notebook row is its record's (chinese, end): that names the record
    // even where two records share a Chinese text.
    QSet<QPair<QString, std::int32_t>> marked;
    for (int k = 1; k <= notebook.count(); ++k)
        if (const auto end = notebook.EndMark(k))
            marked.insert({notebook.row(k)->chinese, *end});

    PracticeMaterial material{code, title, {}};
    const QString audio = app.file(QString(QStringLiteral("source/") + code + QStringLiteral(".sec")));
    material.sentences.reserve(all.count());
    for (int k = 1; k <= all.count(); ++k) {
        const SentenceRow *row = all.row(k);
        PracticeSentence s;
        s.course = code;
        s.row = k;
        s.audioPath = audio;
        s.start = k == 1 ? 0 : carriedEnd(all, k - 1);
        s.end = carriedEnd(all, k);
        s.english = row->english;
        s.chinese = row->chinese;
        s.marked = row->mark && marked.contains({row->chinese, *row->mark});
        const Extras extras = row->mark ? notes.value({row->chinese, *row->mark}) : Extras{};
        s.note = extras.note;
        s.speechStart = std::int32_t(extras.speechStart);
        s.speechEnd = std::int32_t(extras.speechEnd);
        s.id = extras.id > 0 ? extras.id : keyOfRowWithoutId(k);
        material.sentences.push_back(s);
    }
    return material;
}

} // namespace

QVector<PracticeMaterial> loadBuiltInMaterials(const AppContext &app)
{
    NoDialogs dialogs;
    MaterialDb db(app, dialogs);
    QVector<PracticeMaterial> out;
    const QHash<QString, Notes> notes = readNotes(app);
    out << loadCourse(db, app, QStringLiteral("900"), QStringLiteral("英语900句"), notes.value(QStringLiteral("900")));
    out << loadCourse(db, app, QStringLiteral("365"), QStringLiteral("每日一句"), notes.value(QStringLiteral("365")));
    out.back().todaysRow =
        todaysRowOf(out.back(), readCalendar(app.learnerFile(u"cEnglish.mdb")), QDate::currentDate());
    out << notebookOf({out[1], out[0]});
    return out;
}

HeardSpan heardSpanOfRows(const PracticeSentence &first, const PracticeSentence &last)
{
    return {first.heard().start, last.heard().end};
}

PracticeMaterial notebookOf(const QVector<PracticeMaterial> &courses)
{
    PracticeMaterial notebook{kNotebookKey, QStringLiteral("生句本"), {}};
    for (const PracticeMaterial &course : courses)
        for (const PracticeSentence &s : course.sentences)
            if (s.marked && s.hasAudio())
                notebook.sentences.push_back(s);
    return notebook;
}

int indexOfSentence(const PracticeMaterial &material, const SentenceKey &key)
{
    if (!key.isValid())
        return -1;
    for (int i = 0; i < material.sentences.size(); ++i)
        if (material.sentences[i].key() == key)
            return i;
    return -1;
}

void refreshNotebook(QVector<PracticeMaterial> &materials)
{
    QVector<PracticeMaterial> courses;
    PracticeMaterial *notebook = nullptr;
    for (PracticeMaterial &m : materials) {
        if (m.key == kNotebookKey)
            notebook = &m;
        else if (m.key == u"365")
            courses.prepend(m);
        else if (m.key == u"900")
            courses.insert(courses.isEmpty() || courses.first().key != u"365" ? 0 : 1, m);
        else
            courses.push_back(m);
    }
    if (notebook)
        *notebook = notebookOf(courses);
}

QVector<int> searchSentences(const PracticeMaterial &material, const QString &text)
{
    QVector<int> found;
    const QString needle = text.trimmed();
    for (int i = 0; i < material.sentences.size(); ++i) {
        const PracticeSentence &s = material.sentences[i];
        if (needle.isEmpty() || s.english.contains(needle, Qt::CaseInsensitive)
            || s.chinese.contains(needle, Qt::CaseInsensitive))
            found.push_back(i);
    }
    return found;
}

} // namespace orvalen
