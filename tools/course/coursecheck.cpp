// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "coursecheck.h"

#include "courseaudio.h"
#include "coursesource.h"
#include "material/materialschema.h"
#include "import/sentencespeech.h"
#include "import/speechrecognizer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace orvalen::course {

namespace {

// Words for 0 to 19, indexed by value; cardinal also reads single digits and hundreds counts from
// it.
const char *const kOnes[] = {"zero",     "one",     "two",     "three",     "four",     "five",    "six",
                             "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
                             "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Tens words indexed by n / 10; the first two slots are never read because belowHundred sends
// every n below 20 to kOnes.
const char *const kTens[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"};

// n must be 0 to 99: 45 gives "forty", "five", while 40 gives only "forty" because a zero unit
// digit adds nothing.
void belowHundred(int n, QStringList &out)
{
    if (n < 20) {
        out << QLatin1String(kOnes[n]);
        return;
    }
    out << QLatin1String(kTens[n / 10]);
    if (n % 10)
        out << QLatin1String(kOnes[n % 10]);
}

// Appends n in words with no "and": 12308 gives "twelve thousand three hundred eight"; zero
// reaches belowHundred and gives "zero".
void cardinal(qint64 n, QStringList &out)
{
    // From a million up, each digit is read alone, so 1234567 becomes seven words, "one" to
    // "seven".
    if (n >= 1000000) { // beyond any number a course sentence says
        for (const QChar c : QString::number(n))
            out << QLatin1String(kOnes[c.digitValue()]);
        return;
    }
    if (n >= 1000) {
        cardinal(n / 1000, out);
        out << QStringLiteral("thousand");
        n %= 1000;
        // A round thousand stops here, so 5000 is "five thousand" and not "five thousand zero".
        if (n == 0)
            return;
    }
    if (n >= 100) {
        out << QLatin1String(kOnes[n / 100]) << QStringLiteral("hundred");
        n %= 100;
        // The same for a round hundred: 300 ends as "three hundred".
        if (n == 0)
            return;
    }
    belowHundred(int(n), out);
}

// A four-digit number from 1100 to 1999 is read as a year, in pairs.
void number(const QString &digits, QStringList &out)
{
    // Leading zeros vanish in the conversion, so "007" is read as "seven".
    const qint64 n = digits.toLongLong();
    // 1998 gives "nineteen ninety eight" and 1905 gives "nineteen oh five"; a round century such
    // as 1900, and any other length or range, takes the cardinal reading.
    if (digits.size() == 4 && n >= 1100 && n <= 1999 && n % 100 != 0) {
        belowHundred(int(n / 100), out);
        if (n % 100 < 10)
            out << QStringLiteral("oh");
        belowHundred(int(n % 100), out);
        return;
    }
    cardinal(n, out);
}

// The recognizer's dictionary spells some words the British way; the courses
// are American, and a spelling is no error of the voice.
QString americanSpelling(const QString &word)
{
    // Built once, on the first call; only the listed British forms are mapped.
    static const QHash<QString, QString> american = {
        {QStringLiteral("cancelled"), QStringLiteral("canceled")},
        {QStringLiteral("colour"), QStringLiteral("color")},
        {QStringLiteral("colours"), QStringLiteral("colors")},
        {QStringLiteral("favourite"), QStringLiteral("favorite")},
        {QStringLiteral("neighbour"), QStringLiteral("neighbor")},
        {QStringLiteral("neighbours"), QStringLiteral("neighbors")},
        {QStringLiteral("theatre"), QStringLiteral("theater")},
        {QStringLiteral("centre"), QStringLiteral("center")},
        {QStringLiteral("travelling"), QStringLiteral("traveling")},
        {QStringLiteral("practise"), QStringLiteral("practice")},
    };
    // A word not in the table comes back unchanged.
    return american.value(word, word);
}

// One row of a course table: its English text and its sndbegin mark, taken here as where the
// sentence ends.
struct Record {
    QString english;
    qint64 end = 0; // position units
};

// Rows come in rowid order. An open or query error is held until the connection is closed and
// removed, and only then thrown, so a refusal never leaves the named connection registered.
std::vector<Record> readTable(const QString &dbFile, const QString &table)
{
    std::vector<Record> records;
    const QString name = QStringLiteral("orvalen-course-check");
    QString error;
    {
        // The QSqlDatabase handle lives only in this block, because removeDatabase below needs
        // every handle to the connection gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbFile);
        // Opened read-only; on a locked database it waits up to 10 seconds instead of failing at
        // once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=10000"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT english, sndbegin FROM %1 ORDER BY rowid").arg(table)))
                error = q.lastError().text();
            // A failed exec leaves error set, so the loop reads nothing.
            while (error.isEmpty() && q.next())
                records.push_back({q.value(0).toString(), q.value(1).toLongLong()});
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        refuse({QStringLiteral("%1: cannot read the table %2: %3").arg(dbFile, table, error)});
    return records;
}

} // namespace

// Only two rows of the table are kept, each m + 1 cells long. Example: said "a b c" against heard
// "a c" costs 1, with one word left out.
WordErrors compareWords(const QStringList &said, const QStringList &heard)
{
    // Edit distance over words, keeping for each cell the kind of edits of
    // one cheapest path so they can be told apart in the report.
    struct Cell {
        int cost = 0;
        WordErrors errors;
    };
    const qsizetype n = said.size();
    const qsizetype m = heard.size();
    std::vector<Cell> previous(size_t(m + 1)), current(size_t(m + 1));
    // Row 0: with no said words, every heard word up to j counts as added.
    for (qsizetype j = 0; j <= m; ++j) {
        previous[size_t(j)].cost = int(j);
        previous[size_t(j)].errors.added = int(j);
    }
    for (qsizetype i = 1; i <= n; ++i) {
        // Column 0: with nothing heard, every said word up to i counts as left out.
        current[0].cost = int(i);
        current[0].errors = WordErrors{0, int(i), 0};
        for (qsizetype j = 1; j <= m; ++j) {
            const bool same = said[i - 1] == heard[j - 1];
            // The diagonal is taken first and the other moves replace it only when strictly
            // cheaper, so on a tie a match or substitution wins over a left-out word, and a
            // left-out word wins over an added one.
            Cell best = previous[size_t(j - 1)];
            if (!same) {
                ++best.cost;
                ++best.errors.substituted;
            }
            if (previous[size_t(j)].cost + 1 < best.cost) {
                best = previous[size_t(j)];
                ++best.cost;
                ++best.errors.leftOut;
            }
            if (current[size_t(j - 1)].cost + 1 < best.cost) {
                best = current[size_t(j - 1)];
                ++best.cost;
                ++best.errors.added;
            }
            current[size_t(j)] = best;
        }
        // After the swap, previous holds the row just finished; with said empty it stays row 0,
        // whose last cell counts every heard word as added.
        std::swap(previous, current);
    }
    return previous[size_t(m)].errors;
}

QStringList wordsOf(const QString &english)
{
    QString text = english;
    // Typographic quotes become plain apostrophes, so "don’t" stays one token.
    text.replace(u'\u2019', u'\'').replace(u'\u2018', u'\'');
    // Tokens are runs of ASCII letters, digits and apostrophes, so hyphens and other punctuation
    // split words, and any other character is dropped.
    static const QRegularExpression token(QStringLiteral("[A-Za-z0-9']+"));
    QStringList words;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        QString word = it.next().captured();
        // Letters said one by one ("ATM", "GPS") are written so by the
        // recognizer; the few said as a word are not.
        static const QRegularExpression capitals(QStringLiteral("^[A-Z]{2,4}$"));
        // Checked before lower-casing: only an all-capital token of two to four letters is spelt
        // out, so "I" and "Hello" do not match, and "PIN" stays whole.
        if (capitals.match(word).hasMatch() && word != u"PIN") {
            if (word == u"OK")
                words << QStringLiteral("okay");
            else
                for (const QChar c : word)
                    words << QString(c.toLower());
            continue;
        }
        word = word.toLower();
        // Apostrophes around a word are stripped, except a trailing one after s: "'cause" becomes
        // "cause", while "dogs'" stays "dogs'".
        while (word.startsWith(u'\''))
            word.remove(0, 1);
        while (word.endsWith(u'\'') && !word.endsWith(QStringLiteral("s'")))
            word.chop(1);
        // A token made of apostrophes alone ends up empty here and is dropped.
        if (word.isEmpty())
            continue;
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        // A digit run is spelt out by number, often as several words.
        if (digits.match(word).hasMatch())
            number(word, words);
        else
            words << word;
    }
    return words;
}

QStringList heardAsWritten(const QString &heard, const QStringList &said)
{
    // The dictionary writes a few words with a hyphen ("wi-fi"); the text's
    // hyphenated words are counted apart.
    QStringList words = QString(heard).replace(u'-', u' ').split(u' ', Qt::SkipEmptyParts);
    for (QString &word : words)
        word = americanSpelling(word);
    // Example: heard "stomach ache", with said holding "stomachache" but not "stomach", gives
    // "stomachache". The merged word is not joined again with the word after it.
    for (qsizetype i = 0; i + 1 < words.size(); ++i) {
        const QString joined = words[i] + words[i + 1];
        // No merge when said has the first half on its own, since the two words may then be right
        // as heard.
        if (said.contains(joined) && !said.contains(words[i])) {
            words[i] = joined;
            words.removeAt(i + 1);
        }
    }
    return words;
}

int CourseCheck::words() const
{
    int sum = 0;
    for (const SentenceCheck &s : sentences)
        sum += s.words;
    return sum;
}

int CourseCheck::errors() const
{
    int sum = 0;
    for (const SentenceCheck &s : sentences)
        sum += s.errors.total();
    return sum;
}

double CourseCheck::wordErrorRate() const
{
    const int w = words();
    // Example: 3 errors over 60 words of text give 0.05.
    return w > 0 ? double(errors()) / double(w) : 0.0;
}

CourseCheck checkCourse(const CheckOptions &options, const std::function<void(int, int)> &progress)
{
    // Only a code with a known table gets past this point; every later use relies on *table.
    const std::optional<QString> table = materialTableName(options.code);
    if (!table)
        refuse({QStringLiteral("unknown course code \"%1\": only 365 and 900 have a table").arg(options.code)});
    const QDir dir(options.programDir);
    const QString dbFile = dir.absoluteFilePath(kMaterialDatabaseFile.toString());
    const QString audioFile = dir.absoluteFilePath(QStringLiteral("source/%1.sec").arg(options.code));
    if (!QFileInfo::exists(dbFile))
        refuse({QStringLiteral("%1: no sentence database").arg(dbFile)});
    const std::vector<Record> records = readTable(dbFile, *table);
    if (records.empty())
        refuse({QStringLiteral("%1: the table %2 holds no sentences").arg(dbFile, *table)});

    import::SpeechRecognizer recognizer({}, options.modelDir);
    if (!recognizer.isOk())
        refuse({recognizer.error()});
    std::vector<float> audio;
    QString why;
    // The whole course recording is read into memory as float samples before any sentence is cut.
    if (!readRecording(audioFile, &audio, &why))
        refuse({why});

    std::vector<int64_t> ends;
    for (const Record &r : records)
        ends.push_back(r.end);
    // Speech is searched for in every sentence whatever every is, so check.speech covers the whole
    // course, while only the chosen sentences are recognized.
    const std::vector<import::SentenceSpeech> speech = import::findSentenceSpeech(audio, ends);
    CourseCheck check;
    for (size_t i = 0; i < speech.size(); ++i)
        if (!speech[i].found())
            check.speech.push_back({int(i) + 1, records[i].english, import::speechTroubleText(speech[i].trouble)});

    // A value of every below 1 is taken as 1. With 10 records and every 3, rows 3, 6 and 9 are
    // checked and total is 3.
    const int every = std::max(1, options.every);
    const int total = int(records.size()) / every;
    int64_t begin = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // The mark is scaled from position units to a sample index by kUnitSamples and clamped to
        // the recording, so a mark past the end cuts at the last sample.
        const int64_t end = std::min<int64_t>(records[i].end * kUnitSamples, int64_t(audio.size()));
        if ((i + 1) % size_t(every) == 0) {
            // A sentence runs from the mark before it to its own, as the main
            // window plays it.
            std::vector<float> segment;
            // A mark not after the previous cut gives an empty segment rather than a reversed
            // range.
            if (end > begin)
                segment.assign(audio.begin() + begin, audio.begin() + end);
            SentenceCheck s;
            s.row = int(i) + 1;
            s.english = records[i].english;
            s.heard = recognizer.recognizeText(segment.data(), segment.size());
            const QStringList said = wordsOf(s.english);
            s.words = int(said.size());
            s.errors = compareWords(said, heardAsWritten(s.heard, said));
            check.sentences.push_back(std::move(s));
            // Reports the sentences recognized so far against total.
            if (progress)
                progress(int(check.sentences.size()), total);
        }
        // begin only moves forward and advances for unchecked rows too, so each checked sentence
        // starts at the mark just before it, and an out-of-order mark never reaches back into
        // audio already passed.
        begin = std::max(begin, end);
    }
    return check;
}

} // namespace orvalen::course
