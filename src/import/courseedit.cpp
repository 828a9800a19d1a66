// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "courseedit.h"

#include "importitem.h"

#include <algorithm>
#include <cmath>

namespace orvalen::import {

// The cut goes at the space whose index is nearest round(share × length). On a tie the earlier
// space wins because the comparison is strict. "one two three" with share 0.5 gives target 7, the
// second space, so the result is "one two" and "three". Empty or blank text returns two empty
// strings.
std::pair<QString, QString> cutText(const QString &text, double share)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    const qsizetype target = qsizetype(std::lround(share * double(trimmed.size())));
    qsizetype best = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (trimmed.at(i) == u' ' && (best < 0 || std::abs(i - target) < std::abs(best - target)))
            best = i;
    // With no space the cut falls on the exact character index, clamped to the text's length.
    if (best < 0)
        best = std::clamp<qsizetype>(target, 0, trimmed.size());
    return {trimmed.left(best).trimmed(), trimmed.mid(best).trimmed()};
}

namespace {

// What is still to look at in two rows made one: a row without audio was
// not found, one without English is audio left over; the other reasons
// described the rows apart (their match, their lengths, the boundary between
// them), which the learner has just looked at and joined.
QString mergedReason(const LibrarySentence &joined, const LibrarySentence &next)
{
    // The flags are compared as the strings flagReason gives, so LibrarySentence::flag holds those
    // texts.
    if (joined.end <= joined.start)
        return flagReason(next.flag == flagReason(ItemFlag::TextLeftOver) ? ItemFlag::TextLeftOver
                                                                          : ItemFlag::SentenceNotFound);
    if (joined.english.isEmpty())
        return flagReason(ItemFlag::AudioLeftOver);
    return {};
}

} // namespace

CourseEdit::CourseEdit(std::vector<LibrarySentence> sentences, std::int64_t audioUnits)
    : m_sentences(std::move(sentences)), m_units(audioUnits)
{}

// When the next sentence touches this one, its start moves with the boundary, which may go up to
// just before its end. When there is a gap, the end may grow only up to the next start, and after
// the last row up to the audio length. For example, with 100–200 and 200–300, moving to 250 gives
// 100–250 and 250–300, while 300 is refused.
bool CourseEdit::moveBoundary(int row, std::int64_t position)
{
    if (row < 0 || row >= count())
        return false;
    LibrarySentence &here = m_sentences[size_t(row)];
    LibrarySentence *next = row + 1 < count() ? &m_sentences[size_t(row) + 1] : nullptr;
    const bool touching = next && next->start == here.end;
    const std::int64_t limit = !next ? m_units : (touching ? next->end : next->start);
    if (position <= here.start || position > limit || (touching && position >= next->end))
        return false;
    here.end = position;
    if (touching)
        next->start = position;
    return true;
}

// The new row copies everything from the original, including its flag and speech positions, except
// the texts, start, mark and id set below.
bool CourseEdit::split(int row, std::int64_t position)
{
    if (row < 0 || row >= count())
        return false;
    LibrarySentence &here = m_sentences[size_t(row)];
    if (position <= here.start || position >= here.end)
        return false;
    // The share of time before the cut decides where the texts are cut. Position 150 in 100–300
    // gives 0.25.
    const double share = double(position - here.start) / double(here.end - here.start);
    LibrarySentence after = here;
    std::tie(here.english, after.english) = cutText(here.english, share);
    std::tie(here.chinese, after.chinese) = cutText(here.chinese, share);
    after.start = position;
    after.marked = false;
    after.id = 0; // a sentence of its own, given a new id when stored
    here.end = position;
    // Inserting may reallocate and invalidate here, which is why it comes last.
    m_sentences.insert(m_sentences.begin() + row + 1, after);
    return true;
}

// The joined row keeps this row's start. Texts are joined with a space unless one side is empty,
// and the mark survives if either row was marked.
bool CourseEdit::merge(int row)
{
    if (row < 0 || row + 1 >= count())
        return false;
    LibrarySentence &here = m_sentences[size_t(row)];
    const LibrarySentence &next = m_sentences[size_t(row) + 1];
    const auto join = [](const QString &a, const QString &b) {
        return a.isEmpty() ? b : b.isEmpty() ? a : a + u' ' + b;
    };
    here.english = join(here.english, next.english);
    here.chinese = join(here.chinese, next.chinese);
    // The max keeps the end from shrinking when the next row was not found (start == end, possibly
    // inside this row).
    here.end = std::max(here.end, next.end);
    here.marked = here.marked || next.marked;
    // Must run before the erase, because next refers into the vector.
    here.flag = mergedReason(here, next);
    m_sentences.erase(m_sentences.begin() + row + 1);
    return true;
}

// Only trims and stores the texts. The times and the flag stay as they are.
bool CourseEdit::setTexts(int row, const QString &english, const QString &chinese)
{
    if (row < 0 || row >= count())
        return false;
    m_sentences[size_t(row)].english = english.trimmed();
    m_sentences[size_t(row)].chinese = chinese.trimmed();
    return true;
}

// stable_partition moves the flagged rows to the front and keeps time order within each group.
// With flags on rows 2 and 0 of 4, the result is 0, 2, 1, 3.
std::vector<int> CourseEdit::reviewOrder() const
{
    std::vector<int> order(m_sentences.size());
    for (int i = 0; i < count(); ++i)
        order[size_t(i)] = i;
    std::stable_partition(order.begin(), order.end(), [this](int i) { return !m_sentences[size_t(i)].flag.isEmpty(); });
    return order;
}

std::vector<LibrarySentence> CourseEdit::forStore() const
{
    return keptSentences(m_sentences);
}

} // namespace orvalen::import
