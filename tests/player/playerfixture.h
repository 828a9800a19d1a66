// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "recordingview.h"
#include "scriptedcomponent.h"
#include "scripteddialogs.h"

#include "app/appcontext.h"
#include "material/materialdb.h"
#include "material/sentencelist.h"
#include "player/sentenceplayer.h"

#include <QList>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvalen::test {

// One record of a material table; a text in sndbegin stores that text.
struct Sentence {
    QString chinese;
    QVariant english;
    QVariant sndbegin;
    bool marked = false;
};

// n sentences of a course: "<code> 中 k", "<code> en k", sentence k ending
// at k * 100; the rows in `marked` are in the notebook.
QList<Sentence> course(const QString &code, int n, const QSet<int> &marked = {});

// A program folder in a temporary directory: the sentence database and empty
// audio files source/365.sec and source/900.sec (the scripted component only
// needs them to exist).
class ProgramFolder {
public:
    ProgramFolder();
    AppContext app;

    void addTable(const QString &code, const QList<Sentence> &sentences);
    QString audio(const QString &code) const; // the path the player opens
    void removeAudio(const QString &code);
    // isreaded of the first record with this Chinese text, or nothing.
    std::optional<bool> marked(const QString &code, const QString &chinese) const;

private:
    QTemporaryDir m_dir;
};

// The player with everything around it.
struct Harness {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    ScriptedComponent component;
    RecordingView view;
    SentenceList list;
    MaterialDb db{folder.app, dialogs};
    SentencePlayer player{component, list, db, folder.app, dialogs, view};

    Harness();
    PlayerState &state() { return player.state(); }

    // Puts rows into the list directly, as if a material had been chosen:
    // normal rows with their Marks, or notebook rows (code, begin, end).
    void normalRows(const QString &code, const std::vector<std::optional<std::int32_t>> &marks);
    struct NotebookRow {
        QString code;
        std::optional<std::int32_t> begin;
        std::optional<std::int32_t> end;
    };
    void notebookRows(const std::vector<NotebookRow> &rows);
    // The range is the whole list; the file of row 1 is open and playing.
    void playingWholeList();
};

// Text of row k as the fixtures write it.
QString chineseOf(const QString &code, int k);
QString englishOf(const QString &code, int k);

} // namespace orvalen::test
