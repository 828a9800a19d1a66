// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/practicekeys.h"

namespace orvalen {

// The table is built once, on the first call. Both the settings dialog's rows and the window's
// menu entries loop over it, so its order is theirs. The ids are the names under which keys are
// stored.
const QVector<PracticeKeyAction> &practiceKeyActions()
{
    static const QVector<PracticeKeyAction> actions = {
        {QStringLiteral("play"), QStringLiteral("播放/暂停"), QKeySequence(Qt::Key_Space)},
        {QStringLiteral("previous"), QStringLiteral("上一句"), QKeySequence(Qt::Key_Left)},
        {QStringLiteral("next"), QStringLiteral("下一句"), QKeySequence(Qt::Key_Right)},
        {QStringLiteral("faster"), QStringLiteral("加快语速"), QKeySequence(Qt::Key_Up)},
        {QStringLiteral("slower"), QStringLiteral("放慢语速"), QKeySequence(Qt::Key_Down)},
        {QStringLiteral("replay"), QStringLiteral("重播"), QKeySequence(Qt::Key_Return)},
        {QStringLiteral("mark"), QStringLiteral("加入/移出生句本"), QKeySequence(Qt::Key_M)},
        {QStringLiteral("hiding"), QStringLiteral("切换隐藏程度"), QKeySequence(Qt::Key_H)},
        {QStringLiteral("dictation"), QStringLiteral("听写"), QKeySequence(Qt::Key_D)},
        {QStringLiteral("stop"), QStringLiteral("停止练习"), QKeySequence(Qt::Key_Escape)},
        {QStringLiteral("record"), QStringLiteral("录音/停止录音"), QKeySequence(Qt::Key_R)},
        {QStringLiteral("playTake"), QStringLiteral("播放我的录音"), QKeySequence(Qt::Key_T)},
        {QStringLiteral("compare"), QStringLiteral("与原声对比"), QKeySequence(Qt::Key_C)},
        {QStringLiteral("rateAgain"), QStringLiteral("复习评分：忘了"), QKeySequence(Qt::Key_1)},
        {QStringLiteral("rateHard"), QStringLiteral("复习评分：吃力"), QKeySequence(Qt::Key_2)},
        {QStringLiteral("rateGood"), QStringLiteral("复习评分：记得"), QKeySequence(Qt::Key_3)},
        {QStringLiteral("rateEasy"), QStringLiteral("复习评分：轻松"), QKeySequence(Qt::Key_4)},
        {QStringLiteral("suspendCard"), QStringLiteral("暂停/恢复复习此句"), QKeySequence(Qt::Key_S)},
        {QStringLiteral("resetCard"), QStringLiteral("重新学习此句"), QKeySequence(Qt::Key_X)},
    };
    return actions;
}

QMap<QString, QKeySequence> resolvePracticeKeys(const QMap<QString, QString> &stored)
{
    QMap<QString, QKeySequence> keys;
    // Every known action starts at its default; `keys` also serves below as the set of known ids.
    for (const PracticeKeyAction &a : practiceKeyActions())
        keys.insert(a.id, a.defaultKey);
    // Stored keys first take their place, then a default that clashes with a
    // stored key gives way (it is empty until the learner sets one).
    QMap<QString, QKeySequence> chosen;
    // QMap runs in id order, so when two stored keys clash, the action whose id sorts first keeps
    // the key. Example: stored next=N and play=N gives N to next; play is skipped here and then
    // takes its default Space if that is free.
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (!keys.contains(it.key()))
            continue;
        // An empty stored string parses to an empty key and is kept, so an action the learner
        // cleared stays without a key.
        const QKeySequence key = QKeySequence::fromString(it.value(), QKeySequence::PortableText);
        // A non-empty string that yields no key is dropped, and the action falls back to its
        // default in the second loop.
        if (!it.value().isEmpty() && key.toString(QKeySequence::PortableText).isEmpty())
            continue;
        if (!key.isEmpty() && !practiceKeyConflict(chosen, it.key(), key).isEmpty())
            continue;
        chosen.insert(it.key(), key);
    }
    // Defaults fill every action not yet chosen. A default that a stored key already took leaves
    // its action with an empty key. Example: stored mark=Space gives play no key. The table's
    // defaults are all distinct, so only stored keys can push a default out.
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        if (chosen.contains(it.key()))
            continue;
        chosen.insert(it.key(),
                      practiceKeyConflict(chosen, it.key(), it.value()).isEmpty() ? it.value() : QKeySequence());
    }
    return chosen;
}

// The first other action in id order that has the key wins. An empty key never conflicts, so any
// number of actions can be left without one.
QString practiceKeyConflict(const QMap<QString, QKeySequence> &keys, const QString &id, const QKeySequence &key)
{
    if (key.isEmpty())
        return {};
    for (auto it = keys.begin(); it != keys.end(); ++it)
        if (it.key() != id && it.value() == key)
            return it.key();
    return {};
}

// An empty key becomes an empty string, which resolvePracticeKeys reads back as a cleared action.
QMap<QString, QString> storablePracticeKeys(const QMap<QString, QKeySequence> &keys)
{
    QMap<QString, QString> out;
    for (auto it = keys.begin(); it != keys.end(); ++it)
        out.insert(it.key(), it.value().toString(QKeySequence::PortableText));
    return out;
}

} // namespace orvalen
