// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/audiocomponent.h"
#include "player/sentenceplayer.h"

#include "material/sentencelist.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace orvalen {

void SentencePlayer::onPositionChanged(std::int32_t position)
{
    syncEndLimit();
    m_lastPosition = position;
    if (position > m_state.EndLimit && limitApplies()) {
        m_component.Pause();
        m_view.setListBusy(false);
        return; // the display keeps what it shows
    }
    if (m_list.NotebookMode) {
        if (!followNotebook(position))
            return;
    } else {
        walkNormal(position);
    }
    refreshDisplay();
}

bool SentencePlayer::limitApplies() const
{
    return m_limitFile.isEmpty() || m_limitFile == m_state.CurrentFile;
}

void SentencePlayer::syncEndLimit()
{
    const std::int32_t limit = m_state.EndLimit != kNoLimit && limitApplies() ? m_state.EndLimit : -1;
    if (limit == m_toldLimit)
        return;
    m_toldLimit = limit;
    m_component.setEndLimit(limit);
}

void SentencePlayer::walkNormal(std::int32_t position)
{
    const int last = m_list.count();
    if (last == 0)
        return;
    int i = std::clamp(m_state.currentRow(), 1, last);
    // Strict comparisons: a position on a boundary keeps the row it ends.
    if (position > normalEnd(i)) {
        while (position > normalEnd(i) && i < last)
            ++i;
    } else {
        // Back as far as the audio went, also before the range's first row,
        // so that a jump backwards never leaves another sentence on show.
        while (i > 1 && position < normalEnd(i - 1))
            --i;
    }
    setCurrentRow(i);
}

// Returns false when the notification ended or paused playback.
bool SentencePlayer::followNotebook(std::int32_t position)
{
    const int last = m_list.count();
    const int i = m_state.currentRow();
    const SentenceRow *row = m_list.row(i);
    if (!row || rowFile(i) != m_state.CurrentFile || (row->mark && position < *row->mark)) {
        // A jump the list did not make itself: the row whose span holds the
        // position in the open file becomes current.
        if (const auto found = notebookRowAt(m_state.CurrentFile, position))
            setCurrentRow(*found);
        return true;
    }
    if (row->endMark && position < *row->endMark)
        return true;

    // Row i is over. An end limit at this row's end pauses at the next position.
    if (m_state.EndLimit != kNoLimit && limitApplies() && row->endMark && m_state.EndLimit <= *row->endMark)
        return true;

    const int lastOfRange = i <= m_state.RangeEnd ? std::min<int>(m_state.RangeEnd, last) : last;
    int next = i + 1;
    while (next <= lastOfRange && !(m_list.Mark(next) && m_list.EndMark(next)))
        ++next; // a row without both marks has nothing to play
    if (next > lastOfRange) {
        if (lastOfRange == last) {
            // The end of the last row ends playback as the end of a file does.
            const QScopedValueRollback stopping(m_stopping, true);
            m_component.Stop();
        } else {
            m_component.Pause();
            m_view.setListBusy(false);
        }
        return false;
    }

    setCurrentRow(next);
    const std::optional<QString> path = rowFile(next);
    if (!openFile(*path)) {
        m_view.setListBusy(false);
        return false;
    }
    m_component.Seek(*m_list.Mark(next));
    syncEndLimit();
    m_component.Play();
    return true;
}

void SentencePlayer::refreshDisplay()
{
    m_view.setSliderValue(m_state.CurrentNumber);
    const int i = m_state.currentRow();
    ShowSentenceText(std::int16_t(std::clamp(i, 0, 32767)));
    m_view.setPlayCaption(QStringLiteral("第%1句").arg(i));
}

void SentencePlayer::ShowSentenceText(std::int16_t n)
{
    const int k = n <= 1 ? m_state.currentRow() : n;
    QString text;
    if (const SentenceRow *row = m_list.row(k)) {
        if (m_view.showEnglish())
            text = row->english;
        if (m_view.showChinese())
            text = text.isEmpty() ? row->chinese : text + QStringLiteral("\r\n\r\n") + row->chinese;
    }
    m_view.setSentenceText(text);
}

} // namespace orvalen
