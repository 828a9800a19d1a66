// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

// A small course made in memory: a handful of sentences with marks, speech,
// notes and texts that need care (quotes, angle brackets, ampersands).
#include "practice/practicematerial.h"

#include <QDir>
#include <QStringList>

namespace orvalen::test {

inline PracticeMaterial smallCourse(const QString &key = QStringLiteral("900"),
                                    const QString &audioPath = QStringLiteral("/nowhere/900.sec"))
{
    PracticeMaterial m{key, QStringLiteral("英语900句"), {}};
    const QStringList english{QStringLiteral("Good morning, Mr. Smith."), QStringLiteral("How are you?"),
                              QStringLiteral("I'm \"fine\" & <well>, thanks."), QStringLiteral("See you tomorrow.")};
    const QStringList chinese{QStringLiteral("早上好，史密斯先生。"), QStringLiteral("你好吗？"),
                              QStringLiteral("我很好，谢谢。"), QStringLiteral("明天见。")};
    std::int32_t at = 0;
    for (int i = 0; i < english.size(); ++i) {
        PracticeSentence s;
        s.course = key;
        s.row = i + 1;
        s.audioPath = audioPath;
        s.start = at;
        s.end = at + 250 + 37 * i;
        s.speechStart = s.start + 20;
        s.speechEnd = s.end - 30;
        s.english = english[i];
        s.chinese = chinese[i];
        s.note = i == 1 ? QStringLiteral("见面时的问候") : QString();
        s.id = 100 + i;
        s.marked = i % 2 == 0;
        at = s.end;
        m.sentences.push_back(s);
    }
    return m;
}

} // namespace orvalen::test
