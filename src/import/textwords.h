// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>
#include <QStringList>

namespace orvalen::import {

// A sentence's words as the recogniser writes them: lower case, no
// punctuation, hyphenated words apart, whole numbers up to 9999 spelt out.
QStringList wordsOf(const QString &english);

// How well the words heard match the words of a text, from 0 (nothing in
// common) to 1 (the same words in the same order): twice the longest common
// subsequence over both lengths.
double wordSimilarity(const QStringList &text, const QStringList &heard);

} // namespace orvalen::import
