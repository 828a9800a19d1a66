// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers
#include "export/anki/ankinotetype.h"

#include "export/anki/ankiids.h"

#include <QJsonArray>

namespace orvalen::exporting::anki {

namespace {

// Field order is part of the stored notes: never reorder, only append.
const char *const kFields[] = {"English", "Chinese", "Note", "Audio", "Take"};
// Positions in kFields that the note-type JSON refers to by number (the sort field and the req
// lists); they must stay equal to each name's index in kFields.
enum FieldOrd { English = 0, Chinese = 1, Audio = 3 };

// The Listen front holds only the clip, so it is blank for a note without audio. cardTemplates
// writes no Listen card in that case.
const char kListenFront[] = R"(<div class="audio">{{Audio}}</div>)";
// The back repeats the front, then the texts. The {{#Note}} and {{#Take}} sections appear only
// when those fields are not empty.
const char kListenBack[] = R"({{FrontSide}}
<hr id="answer">
<div class="english">{{English}}</div>
<div class="chinese">{{Chinese}}</div>
{{#Note}}<div class="note">{{Note}}</div>{{/Note}}
{{#Take}}<div class="take"><span class="label">我的录音</span> {{Take}}</div>{{/Take}})";

// The Read front shows only the Chinese, so a note needs Chinese text to get this card.
const char kReadFront[] = R"(<div class="chinese prompt">{{Chinese}}</div>)";
const char kReadBack[] = R"({{FrontSide}}
<hr id="answer">
<div class="english">{{English}}</div>
<div class="audio">{{Audio}}</div>
{{#Note}}<div class="note">{{Note}}</div>{{/Note}})";

// Readable on a phone (relative sizes, wrapping, no fixed widths) and in the
// reviewer's night mode, which marks the card with nightMode/night_mode.
const char kCss[] = R"(.card {
  font-family: "Noto Sans", "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", sans-serif;
  font-size: 22px;
  line-height: 1.5;
  text-align: center;
  color: #1f2328;
  background-color: #fbfbf8;
  padding: 1em 0.8em;
  overflow-wrap: break-word;
}
.english { font-size: 1.2em; font-weight: 600; margin: 0.3em 0; }
.chinese { color: #3a3f45; margin: 0.3em 0; }
.chinese.prompt { font-size: 1.25em; color: inherit; }
.note {
  font-size: 0.8em;
  color: #5c6166;
  text-align: left;
  max-width: 32em;
  margin: 0.8em auto 0;
}
.take { font-size: 0.8em; color: #5c6166; margin-top: 0.8em; }
hr#answer { border: 0; border-top: 1px solid #d8d8d2; margin: 0.8em 0; }
.nightMode.card, .night_mode .card { color: #e6e6e3; background-color: #1d1f21; }
.nightMode .chinese, .night_mode .chinese { color: #c8ccd0; }
.nightMode .chinese.prompt, .night_mode .chinese.prompt { color: inherit; }
.nightMode .note, .night_mode .note, .nightMode .take, .night_mode .take { color: #a4a9ae; }
.nightMode hr#answer, .night_mode hr#answer { border-top-color: #3c4044; }
@media (max-width: 480px) {
  .card { font-size: 20px; padding: 0.6em 0.5em; }
}
)";

QJsonObject templateJson(const char *name, int ord, const char *front, const char *back)
{
    // Empty bqfmt and bafmt leave the browser with the normal front and back. A null did gives the
    // template no deck of its own.
    return {
        {"name", QString::fromUtf8(name)}, {"ord", ord},  {"qfmt", QString::fromUtf8(front)},
        {"afmt", QString::fromUtf8(back)}, {"bqfmt", ""}, {"bafmt", ""},
        {"did", QJsonValue::Null},
    };
}

QString sound(const QString &mediaName)
{
    // An empty media name yields an empty field, not "[sound:]", so the conditional sections on
    // the back drop out.
    return mediaName.isEmpty() ? QString() : QStringLiteral("[sound:%1]").arg(mediaName);
}

} // namespace

qint64 noteTypeId()
{
    // Computed once per run from a fixed string, so every export writes the same note-type id.
    static const qint64 id = stableId(QStringLiteral("note type: sentence"));
    return id;
}

QJsonObject noteTypeJson(qint64 deckId, qint64 modifiedSecs)
{
    QJsonArray fields;
    int ord = 0;
    // ord counts up from 0 in kFields order, which is also the order joinedFields writes the
    // values in.
    for (const char *name : kFields) {
        fields.append(QJsonObject{
            {"name", QString::fromUtf8(name)},
            {"ord", ord++},
            {"sticky", false},
            {"rtl", false},
            {"font", "Arial"},
            {"size", 20},
            {"media", QJsonArray()},
        });
    }
    // Each template's ord is its Template value: Listen 0, Read 1.
    const QJsonArray templates{templateJson("Listen", Listen, kListenFront, kListenBack),
                               templateJson("Read", Read, kReadFront, kReadBack)};
    // Which fields a card's front needs, for importers that do not work it out.
    const QJsonArray required{QJsonArray{Listen, "any", QJsonArray{Audio}},
                              QJsonArray{Read, "any", QJsonArray{Chinese}}};
    // The id is written as a string. sortf is English, so the first field sorts the notes. The
    // deck id becomes the note type's default deck.
    return {
        {"id", QString::number(noteTypeId())},
        {"name", "Orvalen sentence"},
        {"type", 0},
        {"mod", modifiedSecs},
        {"usn", -1},
        {"sortf", English},
        {"did", deckId},
        {"tmpls", templates},
        {"flds", fields},
        {"css", QString::fromUtf8(kCss)},
        {"latexPre", "\\documentclass[12pt]{article}\n\\special{papersize=3in,5in}\n\\usepackage[utf8]{inputenc}\n"
                     "\\usepackage{amssymb,amsmath}\n\\pagestyle{empty}\n\\setlength{\\parindent}{0in}\n"
                     "\\begin{document}\n"},
        {"latexPost", "\\end{document}"},
        {"latexsvg", false},
        {"req", required},
        {"tags", QJsonArray()},
        {"vers", QJsonArray()},
    };
}

QString htmlText(const QString &plain)
{
    // Escaping comes before the <br> tags are added, so those tags stay live. Collapsing CRLF
    // first makes a Windows line break one <br>. Example: "a<b\r\nc" becomes "a&lt;b<br>c".
    QString html = plain.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

QString joinedFields(const AnkiNote &note)
{
    // The order must match kFields: English, Chinese, Note, Audio, Take. Only the texts are
    // escaped; media become sound tags.
    const QStringList fields{htmlText(note.english), htmlText(note.chinese), htmlText(note.note), sound(note.audio),
                             sound(note.take)};
    return fields.join(QChar(0x1f));
}

QList<Template> cardTemplates(const AnkiNote &note)
{
    QList<Template> templates;
    // Listen needs a clip. Read needs Chinese with something besides whitespace. A note with
    // neither yields an empty list, which deckProblem rejects.
    if (!note.audio.isEmpty())
        templates.append(Listen);
    if (!note.chinese.trimmed().isEmpty())
        templates.append(Read);
    return templates;
}

} // namespace orvalen::exporting::anki
