// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
//
// The package read back as an importer would: the archive with libzip, the
// collection with SQLite.
#include "export/anki/ankipackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include "zipentries.h"

#include <sys/resource.h>

#include <csignal>

using namespace orvalen::exporting;

namespace {

// The collection of a package, opened from a copy of its bytes.
class Collection {
public:
    // Each instance takes a fresh number from s_count and uses it for both its connection name and
    // its file, because Qt registers SQLite connections globally by name and several Collections
    // can be alive together (a, b and c in secondExportKeepsGuidsAndIds). m_name is initialised
    // first, so the first instance is "read-1" with the file "read-1.anki2". SQLite opens by path,
    // so the bytes are copied to a file. A failed write or open is not reported here: later
    // queries fail, and rows() warns.
    Collection(const QByteArray &bytes, const QString &folder) : m_name(QStringLiteral("read-%1").arg(++s_count))
    {
        const QString path = folder + QStringLiteral("/read-%1.anki2").arg(s_count);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        file.close();
        // The driver is QSQLITE, so a connection name reused while still registered would replace
        // the earlier connection; the counter keeps the names apart.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.open();
    }
    // Closes the connection, then unregisters it. The handle from database() is a temporary that
    // is gone before removeDatabase runs, and Qt expects no handle to the connection to remain at
    // that point.
    ~Collection()
    {
        QSqlDatabase::database(m_name).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    // Runs the query and returns every row as its column values in select order. A failing query
    // logs the SQL with the driver's error and yields an empty list, so the callers' comparisons
    // fail rather than index into nothing.
    QList<QVariantList> rows(const QString &sql) const
    {
        QSqlQuery query(QSqlDatabase::database(m_name));
        QList<QVariantList> result;
        if (!query.exec(sql)) {
            qWarning() << sql << query.lastError().text();
            return result;
        }
        while (query.next()) {
            QVariantList row;
            // The column count is read from the current record on each row, so one function serves
            // any select list.
            for (int i = 0; i < query.record().count(); ++i)
                row.append(query.value(i));
            result.append(row);
        }
        return result;
    }
    // Returns the first column of the first row, or an invalid QVariant when the query fails or
    // matches nothing. For example, "SELECT count(*) FROM col" gives 1 for a single-row col table.
    QVariant value(const QString &sql) const
    {
        const auto all = rows(sql);
        return all.isEmpty() ? QVariant() : all.first().value(0);
    }
    // Parses one column of the single col row as a JSON object, as the package stores models,
    // decks and dconf. The column name goes into the SQL as text, so only fixed names are passed.
    // Unparsable text or a non-object yields an empty object.
    QJsonObject json(const QString &column) const
    {
        return QJsonDocument::fromJson(value(QStringLiteral("SELECT %1 FROM col").arg(column)).toString().toUtf8())
            .object();
    }

private:
    QString m_name;
    // Shared by all instances and never reset, so file and connection names never repeat within
    // one run, even though every collection lands in the same temporary folder.
    static inline int s_count = 0;
};

// Pairs the writer's result with the archive's entries, read back by name through zipEntries;
// write() fills entries even when the write failed, so callers check result.ok first.
struct Package {
    AnkiWriteResult result;
    QMap<QString, QByteArray> entries;
};

} // namespace

// One temporary folder serves every test: sources, packages and copied collections all land in it.
// The refusal, failure and cancel tests compare its listing before and after a write to show that
// no partial output is left behind.
class TestAnkiPackage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes src-<name> in the test folder. A failed open or a short write aborts the whole run
    // with qFatal, since every test depends on the sample media.
    QString writeMedia(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("src-") + name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the test media");
        return path;
    }

    // Three sentences: one with a take, one with characters HTML must
    // escape and a two-line note, one without Chinese.
    AnkiDeck sampleDeck()
    {
        AnkiDeck deck;
        deck.name = QStringLiteral("900句");
        // The order of this list matters: the test of the archive expects clip i under the entry
        // name "i". The clip sizes add up to 3000 + 15 + 70000 + 5 = 73020 bytes, which keeps the
        // archive above the 64000-byte limit in fullDiskLeavesNothing.
        deck.media = {
            {QStringLiteral("900-1.mp3"), writeMedia(QStringLiteral("a.mp3"), QByteArray(3000, 'a'))},
            {QStringLiteral("900-2.mp3"), writeMedia(QStringLiteral("b.mp3"), QByteArray("ID3 second clip"))},
            {QStringLiteral("900-1 take.mp3"), writeMedia(QStringLiteral("t.mp3"), QByteArray(70000, 't'))},
            {QStringLiteral("900-3.mp3"), writeMedia(QStringLiteral("c.mp3"), QByteArray("third"))},
        };
        // Members in order: key, English, Chinese, note text, audio clip, take clip. Note 900/3
        // has no Chinese, so it gets only the Listen card; 900/2 carries the escaping cases.
        deck.notes = {
            {QStringLiteral("900/1"),
             QStringLiteral("Good morning."),
             QStringLiteral("早上好。"),
             {},
             QStringLiteral("900-1.mp3"),
             QStringLiteral("900-1 take.mp3")},
            {QStringLiteral("900/2"),
             QStringLiteral("Fish & chips <now>"),
             QStringLiteral("炸鱼薯条"),
             QStringLiteral("line one\nline \"two\""),
             QStringLiteral("900-2.mp3"),
             {}},
            {QStringLiteral("900/3"), QStringLiteral("Thank you."), {}, {}, QStringLiteral("900-3.mp3"), {}},
        };
        return deck;
    }

    // Writes into the test folder, then reads the archive back.
    Package write(const AnkiDeck &deck, const QString &fileName)
    {
        const QString out = m_dir.filePath(fileName);
        Package package{writeAnkiPackage(deck, out), {}};
        package.entries = orvalen::test::zipEntries(out);
        return package;
    }

    // note guid source → (guid, note id, card ids by ord)
    static QMap<QString, QVariantList> keysOf(const Collection &col, const AnkiDeck &deck)
    {
        QMap<QString, QVariantList> keys;
        // group_concat gives each note its cards as space-separated "ord:id" pairs, such as
        // "0:<id> 1:<id>".
        for (const QVariantList &row : col.rows(QStringLiteral("SELECT n.guid, n.id, n.flds, "
                                                               "group_concat(c.ord || ':' || c.id, ' ') "
                                                               "FROM notes n JOIN cards c ON c.nid = n.id "
                                                               "GROUP BY n.id ORDER BY n.id"))) {
            // Fields are separated by 0x1f, so section 0 is the English field: "Good
            // morning.\x1f早上好。…" gives "Good morning.".
            const QString english = row[2].toString().section(QChar(0x1f), 0, 0);
            for (const AnkiNote &n : deck.notes) {
                // The collection stores escaped text, so the deck's English is escaped before
                // comparing: "Fish & chips <now>" matches "Fish &amp; chips &lt;now&gt;". The
                // sample's English texts are distinct, so each row maps to one key.
                if (english == n.english.toHtmlEscaped())
                    keys.insert(n.guidSource, {row[0], row[1], row[3]});
            }
        }
        return keys;
    }

    // Names of the files and folders directly inside folder. The tests compare it before and after
    // a write to prove that no output or temporary file stays behind.
    static QStringList listing(const QString &folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void packageHoldsWhatTheImporterReads()
    {
        const AnkiDeck deck = sampleDeck();
        const Package package = write(deck, QStringLiteral("whole.apkg"));
        QVERIFY2(package.result.ok, qPrintable(package.result.error));
        QVERIFY(package.result.error.isEmpty());

        // The archive: the collection, the media map and one numbered file
        // per clip, byte for byte.
        QCOMPARE(package.entries.keys(), (QStringList{"0", "1", "2", "3", "collection.anki2", "media"}));
        // The media map is a JSON object from archive entry name to the clip's name in the deck.
        const QJsonObject map = QJsonDocument::fromJson(package.entries.value("media")).object();
        QCOMPARE(map.size(), deck.media.size());
        for (int i = 0; i < deck.media.size(); ++i) {
            QCOMPARE(map.value(QString::number(i)).toString(), deck.media[i].name);
            QFile source(deck.media[i].sourcePath);
            QVERIFY(source.open(QIODevice::ReadOnly));
            QCOMPARE(package.entries.value(QString::number(i)), source.readAll());
        }

        const Collection col(package.entries.value("collection.anki2"), m_dir.path());
        QStringList tables;
        for (const auto &row : col.rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))
            tables.append(row[0].toString());
        QCOMPARE(tables, (QStringList{"cards", "col", "graves", "notes", "revlog"}));
        QCOMPARE(col.value("SELECT count(*) FROM col").toInt(), 1);
        QCOMPARE(col.value("SELECT ver FROM col").toInt(), 11);

        // The note type: its fields and two templates, the sort field first.
        const QJsonObject models = col.json("models");
        QCOMPARE(models.size(), 1);
        // The models are keyed by their id as text. The id inside the model is a JSON number, so
        // it is compared as a string.
        const QString modelId = models.keys().first();
        const QJsonObject model = models.value(modelId).toObject();
        QCOMPARE(model.value("id").toVariant().toString(), modelId);
        // value() returns only the first distinct mid, which must be the single model.
        QCOMPARE(col.value("SELECT DISTINCT mid FROM notes").toString(), modelId);
        QStringList fieldNames;
        for (const QJsonValue &f : model.value("flds").toArray()) {
            // Each field's ord must equal its position, checked as the names accumulate.
            QCOMPARE(f.toObject().value("ord").toInt(), fieldNames.size());
            fieldNames.append(f.toObject().value("name").toString());
        }
        QCOMPARE(fieldNames, (QStringList{"English", "Chinese", "Note", "Audio", "Take"}));
        const QJsonArray templates = model.value("tmpls").toArray();
        QCOMPARE(templates.size(), 2);
        QCOMPARE(templates[0].toObject().value("name").toString(), QStringLiteral("Listen"));
        QCOMPARE(templates[1].toObject().value("name").toString(), QStringLiteral("Read"));
        QCOMPARE(templates[1].toObject().value("ord").toInt(), 1);
        // Listen asks with the audio and not the English, and answers with the take; Read asks
        // with the Chinese and no audio.
        QVERIFY(templates[0].toObject().value("qfmt").toString().contains("{{Audio}}"));
        QVERIFY(!templates[0].toObject().value("qfmt").toString().contains("{{English}}"));
        QVERIFY(templates[0].toObject().value("afmt").toString().contains("{{Take}}"));
        QVERIFY(templates[1].toObject().value("qfmt").toString().contains("{{Chinese}}"));
        QVERIFY(!templates[1].toObject().value("qfmt").toString().contains("{{Audio}}"));
        QVERIFY(model.value("css").toString().contains("nightMode"));
        QCOMPARE(model.value("sortf").toInt(), 0);
        QCOMPARE(model.value("type").toInt(), 0);

        // The deck, named after the course, holds every card.
        const QJsonObject decks = col.json("decks");
        // The deck id is found by matching the course's name. Deck "1" must be present as well,
        // beside it.
        QString deckId;
        for (auto it = decks.begin(); it != decks.end(); ++it) {
            if (it.value().toObject().value("name").toString() == deck.name)
                deckId = it.key();
        }
        QVERIFY(!deckId.isEmpty());
        QCOMPARE(decks.value(deckId).toObject().value("id").toVariant().toString(), deckId);
        QVERIFY(decks.contains("1"));
        QCOMPARE(col.rows("SELECT DISTINCT did FROM cards").size(), 1);
        QCOMPARE(col.value("SELECT did FROM cards").toString(), deckId);
        // toInteger keeps the whole of the conf id, whatever its size, before it is turned into
        // the dconf key.
        QVERIFY(col.json("dconf").contains(QString::number(decks.value(deckId).toObject().value("conf").toInteger())));

        // The notes, in order: fields joined by 0x1f, texts escaped, the
        // checksum of the first field's text.
        const QList<QVariantList> notes = col.rows("SELECT flds, sfld, csum, guid FROM notes ORDER BY id");
        QCOMPARE(notes.size(), 3);
        QStringList all;
        for (const auto &n : notes)
            all.append(n[0].toString());
        const auto joined = [](const QStringList &fields) { return fields.join(QChar(0x1f)); };
        // Expected fields: an empty field stays empty, and a clip becomes "[sound:name]". The note
        // text's newline becomes <br> and its quotes become &quot;.
        QVERIFY(all.contains(joined({"Good morning.", "早上好。", "", "[sound:900-1.mp3]", "[sound:900-1 take.mp3]"})));
        QVERIFY(all.contains(joined({"Fish &amp; chips &lt;now&gt;", "炸鱼薯条", "line one<br>line &quot;two&quot;",
                                     "[sound:900-2.mp3]", ""})));
        QVERIFY(all.contains(joined({"Thank you.", "", "", "[sound:900-3.mp3]", ""})));
        for (const auto &n : notes) {
            // Four separators means exactly five fields in every note.
            QCOMPARE(n[0].toString().count(QChar(0x1f)), 4);
            const QString sortField = n[1].toString();
            // Unlike flds, sfld holds the English unescaped.
            QVERIFY(sortField == "Good morning." || sortField == "Fish & chips <now>" || sortField == "Thank you.");
            const QByteArray sha = QCryptographicHash::hash(sortField.toUtf8(), QCryptographicHash::Sha1);
            // The checksum is the first 4 bytes of the SHA-1 of the sort field, read as an
            // unsigned big-endian number. For example, bytes 12 34 56 78 give hex "12345678",
            // which is 305419896; qint64 holds any 32-bit value.
            QCOMPARE(n[2].toLongLong(), qint64(sha.left(4).toHex().toULongLong(nullptr, 16)));
        }
        QCOMPARE(col.value("SELECT count(DISTINCT guid) FROM notes").toInt(), 3);

        // A card per template whose front has something to show, new, in the
        // deck's order.
        const QMap<QString, QVariantList> keys = keysOf(col, deck);
        QCOMPARE(keys.size(), 3);
        // Turns a note's "ord:id" pairs into its sorted ords: "1:<id> 0:<id>" becomes "0,1".
        const auto ords = [&](const QString &key) {
            QStringList pairs = keys.value(key).value(2).toString().split(' ');
            for (QString &p : pairs)
                p = p.section(':', 0, 0);
            pairs.sort();
            return pairs.join(',');
        };
        QCOMPARE(ords("900/1"), QStringLiteral("0,1"));
        QCOMPARE(ords("900/2"), QStringLiteral("0,1"));
        QCOMPARE(ords("900/3"), QStringLiteral("0"));
        // 2 + 2 + 1 = 5 cards, all with distinct ids.
        QCOMPARE(col.value("SELECT count(DISTINCT id) FROM cards").toInt(), 5);
        QCOMPARE(col.value("SELECT count(*) FROM cards WHERE type = 0 AND queue = 0").toInt(), 5);
        QCOMPARE(col.value("SELECT count(*) FROM cards c JOIN notes n ON n.id = c.nid").toInt(), 5);
        // Cards of one note share its position as due: notes 1 and 2 have two cards each, and note
        // 3 has one, giving "1,1,2,2,3".
        QCOMPARE(col.value("SELECT group_concat(due, ',') FROM (SELECT due FROM cards ORDER BY due)").toString(),
                 QStringLiteral("1,1,2,2,3"));
        QCOMPARE(col.value("SELECT count(*) FROM revlog").toInt(), 0);
    }

    // A second export of the same course, with the notes moved around and one added, must give
    // every kept note the same guid, note id and card ids. The model id and deck id must also stay
    // the same, so that an import updates the earlier cards.
    void secondExportKeepsGuidsAndIds()
    {
        const AnkiDeck deck = sampleDeck();
        AnkiDeck later = deck;
        // A later export: the sentences in another order and one more.
        std::reverse(later.notes.begin(), later.notes.end());
        // The new note has no clips, but its Chinese still gives it a Read card.
        later.notes.append({QStringLiteral("900/4"), QStringLiteral("See you."), QStringLiteral("再见。"), {}, {}, {}});

        const Package first = write(deck, QStringLiteral("first.apkg"));
        const Package second = write(later, QStringLiteral("second.apkg"));
        QVERIFY(first.result.ok && second.result.ok);
        const Collection a(first.entries.value("collection.anki2"), m_dir.path());
        const Collection b(second.entries.value("collection.anki2"), m_dir.path());

        const QMap<QString, QVariantList> keysA = keysOf(a, deck);
        const QMap<QString, QVariantList> keysB = keysOf(b, later);
        QCOMPARE(keysA.size(), 3);
        QCOMPARE(keysB.size(), 4);
        // Compares the whole triple: guid, note id and the "ord:id" card list.
        for (const QString &key : keysA.keys())
            QCOMPARE(keysB.value(key), keysA.value(key));
        QCOMPARE(b.json("models").keys(), a.json("models").keys());
        QCOMPARE(b.value("SELECT DISTINCT did FROM cards"), a.value("SELECT DISTINCT did FROM cards"));

        // Another course's deck gets its own id; the sentences' GUIDs stay
        // theirs alone.
        AnkiDeck other = deck;
        other.name = QStringLiteral("365句");
        const Package third = write(other, QStringLiteral("third.apkg"));
        QVERIFY(third.result.ok);
        const Collection c(third.entries.value("collection.anki2"), m_dir.path());
        // Renaming the deck changes its id, while the guid of the same sentence key stays the
        // same.
        QVERIFY(c.value("SELECT DISTINCT did FROM cards") != a.value("SELECT DISTINCT did FROM cards"));
        QCOMPARE(keysOf(c, other).value("900/2").value(0), keysA.value("900/2").value(0));
    }

    // Each row names a fault, as a code handled by the switch in badDeckRefused, and a fragment
    // its error must contain. Codes run out of order: 12 sits beside the other media-name rows.
    void badDeckRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("says");
        QTest::addRow("no sentences") << 0 << "no sentences";
        QTest::addRow("no deck name") << 1 << "no name";
        QTest::addRow("media name with a slash") << 2 << "slash";
        QTest::addRow("media name with a backslash") << 3 << "slash";
        QTest::addRow("media name with a leading dot") << 4 << "dot";
        QTest::addRow("media name that ends the sound tag") << 5 << "']'";
        QTest::addRow("media name with a quote") << 12 << "'\"'";
        QTest::addRow("media name given twice") << 6 << "twice";
        QTest::addRow("media file missing") << 7 << "cannot read";
        QTest::addRow("two sentences with one key") << 8 << "share the key";
        QTest::addRow("a clip the deck does not carry") << 9 << "does not carry";
        QTest::addRow("nothing to ask with") << 10 << "neither";
        QTest::addRow("a sentence without a key") << 11 << "no key";
    }
    void badDeckRefused()
    {
        QFETCH(int, fault);
        QFETCH(QString, says);
        // Each case breaks exactly one thing in an otherwise valid sample deck.
        AnkiDeck deck = sampleDeck();
        switch (fault) {
        case 0:
            deck.notes.clear();
            break;
        case 1:
            deck.name = QStringLiteral("  ");
            break;
        case 2:
            // The note's audio follows the rename, so the clip is still carried and the only fault
            // left is the name itself, not the dangling reference of case 9.
            deck.media[0].name = QStringLiteral("../900-1.mp3");
            deck.notes[0].audio = deck.media[0].name;
            break;
        case 3:
            deck.media[0].name = QStringLiteral("a\\b.mp3");
            deck.notes[0].audio = deck.media[0].name;
            break;
        case 4:
            deck.media[0].name = QStringLiteral(".hidden.mp3");
            deck.notes[0].audio = deck.media[0].name;
            break;
        case 5:
            deck.media[0].name = QStringLiteral("a].mp3");
            deck.notes[0].audio = deck.media[0].name;
            break;
        case 6:
            // Two media entries now share the name "900-1.mp3".
            deck.media[1].name = deck.media[0].name;
            break;
        case 7:
            deck.media[1].sourcePath = m_dir.filePath(QStringLiteral("absent.mp3"));
            break;
        case 8:
            deck.notes[1].guidSource = deck.notes[0].guidSource;
            break;
        case 9:
            // The take names a clip absent from deck.media.
            deck.notes[2].take = QStringLiteral("elsewhere.mp3");
            break;
        case 10:
            // Note 900/3 already has no Chinese; without audio it has nothing to ask with on
            // either card.
            deck.notes[2].audio.clear();
            break;
        case 11:
            deck.notes[1].guidSource.clear();
            break;
        case 12:
            deck.media[0].name = QStringLiteral("say \"hi\".mp3");
            deck.notes[0].audio = deck.media[0].name;
            break;
        }
        // A refused deck must write nothing at all, not even a partial file.
        const QStringList before = listing(m_dir.path());
        const AnkiWriteResult result = writeAnkiPackage(deck, m_dir.filePath(QStringLiteral("refused.apkg")));
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.contains(says), qPrintable(result.error));
        QCOMPARE(listing(m_dir.path()), before);
    }

    void unwritableOutputFails_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("says");
        // The path is only computed here. sampleDeck() in the test writes src-a.mp3 before the
        // write, so "under a file" really puts the package beneath a plain file.
        const QString file = m_dir.filePath(QStringLiteral("src-a.mp3"));
        QTest::addRow("missing folder") << m_dir.filePath(QStringLiteral("no/such/deck.apkg")) << "does not exist";
        QTest::addRow("under a file") << file + QStringLiteral("/deck.apkg") << "does not exist";
        // The output path is the test folder itself.
        QTest::addRow("a folder") << m_dir.path() << "is a folder";
        // Even root cannot make files there: fails when the archive is written.
        QTest::addRow("a folder that takes no files") << QStringLiteral("/proc/orvalen-test.apkg") << "/proc";
    }
    void unwritableOutputFails()
    {
        QFETCH(QString, out);
        QFETCH(QString, says);
        const AnkiDeck deck = sampleDeck();
        const QStringList before = listing(m_dir.path());
        const AnkiWriteResult result = writeAnkiPackage(deck, out);
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.startsWith(QStringLiteral("cannot write the package")), qPrintable(result.error));
        QVERIFY2(result.error.contains(says), qPrintable(result.error));
        QCOMPARE(listing(m_dir.path()), before);
        // The /proc case checks the target directly, since it lies outside the listed folder.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/orvalen-test.apkg")));
    }

    // A full disk, as a file-size limit: the cards' file is about 53 KB, the
    // archive over 70 KB.
    void fullDiskLeavesNothing_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("says");
        // 8000 bytes is below the roughly 53 KB cards file, so the failure comes while the cards
        // are written. 64000 lets the cards through but stops the archive of over 70 KB.
        QTest::addRow("while the cards are written") << 8000 << "cannot write the cards";
        QTest::addRow("while the package is zipped") << 64000 << "cannot write the package";
    }
    void fullDiskLeavesNothing()
    {
        QFETCH(int, limit);
        QFETCH(QString, says);
        const AnkiDeck deck = sampleDeck();
        const QStringList before = listing(m_dir.path());
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // test process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit drops; the hard limit is unchanged, so the old limit can be restored
        // afterwards.
        small.rlim_cur = rlim_t(limit);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const AnkiWriteResult result = writeAnkiPackage(deck, m_dir.filePath(QStringLiteral("full.apkg")));
        // The limit is restored before any check, because a failing QVERIFY returns at once and
        // would leave every later test capped.
        setrlimit(RLIMIT_FSIZE, &old);
        QVERIFY(!result.ok);
        QVERIFY(!result.cancelled);
        QVERIFY2(result.error.startsWith(says), qPrintable(result.error));
        QCOMPARE(listing(m_dir.path()), before);
    }

    // The callback must start at 0 and end with done equal to total. Total stays fixed, done rises
    // strictly at each call, and there are at least two calls.
    void progressRunsToTheEnd()
    {
        QList<QPair<int, int>> calls;
        const AnkiWriteResult result =
            writeAnkiPackage(sampleDeck(), m_dir.filePath(QStringLiteral("progress.apkg")), [&](int done, int total) {
                calls.append({done, total});
            });
        QVERIFY(result.ok);
        QVERIFY(calls.size() >= 2);
        QCOMPARE(calls.first().first, 0);
        QCOMPARE(calls.last().first, calls.last().second);
        for (int i = 1; i < calls.size(); ++i) {
            QCOMPARE(calls[i].second, calls.first().second);
            QVERIFY(calls[i].first > calls[i - 1].first);
        }
    }

    void cancelLeavesNothing_data()
    {
        QTest::addColumn<bool>("beforeStart");
        QTest::addRow("before the start") << true;
        QTest::addRow("while the clips are copied") << false;
    }
    // An earlier file already sits at the output path, and a cancelled export must leave it byte
    // for byte as it was, with no other files added.
    void cancelLeavesNothing()
    {
        QFETCH(bool, beforeStart);
        const QString out = m_dir.filePath(QStringLiteral("kept.apkg"));
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
        earlier.close();
        const QStringList before = listing(m_dir.path());

        // Set beforehand, the writer must stop before reporting any progress. Otherwise the
        // callback cancels at the first step past 0, while the clips are being copied.
        std::atomic_bool cancel = beforeStart;
        bool progressed = false;
        const AnkiWriteResult result = writeAnkiPackage(
            sampleDeck(), out,
            [&](int done, int) {
                progressed = true;
                if (done > 0)
                    cancel = true;
            },
            &cancel);
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        QVERIFY(!result.error.isEmpty());
        // Progress is reported only when the run was not cancelled before the start.
        QCOMPARE(progressed, !beforeStart);
        QCOMPARE(listing(m_dir.path()), before);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("an earlier export"));
        // Removing the earlier file returns the folder to how it was before this row.
        QVERIFY(QFile::remove(out));
    }
};

// Runs the tests with a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(TestAnkiPackage)
#include "tst_ankipackage.moc"
