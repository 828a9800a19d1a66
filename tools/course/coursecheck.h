// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvalen::course {

// How the words heard differ from the words of the text, counted on the
// alignment with the fewest changes.
struct WordErrors {
    int substituted = 0;
    int leftOut = 0; // in the text, not heard
    int added = 0;   // heard, not in the text
    int total() const { return substituted + leftOut + added; }
};

WordErrors compareWords(const QStringList &said, const QStringList &heard);

// The words of a sentence as a recognizer writes them: lower case, no
// punctuation, hyphenated words apart, digits spelt out ("308" -> "three
// hundred eight", "1998" -> "nineteen ninety eight"), letters said one by
// one apart ("ATM" -> "a t m").
QStringList wordsOf(const QString &english);

// The recognizer's words, spelt as the course spells them: American spelling,
// and a compound the recognizer's dictionary lacks ("stomachache") taken
// whole when it heard its two halves and `said` has it.
QStringList heardAsWritten(const QString &heard, const QStringList &said);

struct SentenceCheck {
    int row = 0; // record number in the table, from 1
    QString english;
    QString heard;
    int words = 0; // in the text
    WordErrors errors;
};

// A sentence whose speech cannot be told from the silence between its
// marks: it plays from mark to mark.
struct SpeechCheck {
    int row = 0;
    QString english;
    QString problem;
};

struct CourseCheck {
    std::vector<SentenceCheck> sentences;
    std::vector<SpeechCheck> speech; // every sentence of the course, not only those recognized
    int words() const;
    int errors() const;
    double wordErrorRate() const; // errors per word of the text, 0 for no words
};

struct CheckOptions {
    QString programDir; // the folder with cEnglish.mdb and source/
    QString code;       // "365" or "900"
    int every = 1;      // checks records every, 2 * every, ... (1: all of them)
    QString modelDir;   // the recognizer's models
};

// Cuts the course audio at the marks of its table, the way the player plays
// a sentence, and has every chosen sentence recognized; finds the speech of
// every sentence as a build does and reports those where it cannot. Refuses (CourseError)
// when the table, the audio or the models cannot be read.
CourseCheck checkCourse(const CheckOptions &options, const std::function<void(int done, int total)> &progress);

} // namespace orvalen::course
