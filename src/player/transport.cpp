// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/audiocomponent.h"
#include "player/rangenumber.h"
#include "player/sentenceplayer.h"

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "material/materialdb.h"
#include "material/sentencelist.h"

#include <algorithm>

namespace orvalen {

void SentencePlayer::transport(Transport action)
{
    switch (action) {
    case Transport::Play:
        play();
        break;
    case Transport::Pause:
        m_component.Pause();
        break;
    case Transport::Stop:
        stopComponent();
        m_state.CurrentFile.clear(); // the controls' no-file state
        m_unopenedFile.clear();
        break;
    case Transport::Next:
        StepSentence(1);
        break;
    case Transport::Previous:
        StepSentence(-1);
        break;
    case Transport::First:
        first();
        break;
    case Transport::Mark:
        m_db.MarkNotebook(m_list, m_state.currentRow(), true);
        break;
    case Transport::Unmark:
        m_db.MarkNotebook(m_list, m_state.currentRow(), false);
        break;
    }
}

void SentencePlayer::play()
{
    if (m_state.CurrentFile.isEmpty() && !m_unopenedFile.isEmpty()) {
        // The range is chosen but its file could not be opened: try again,
        // and name the file again if it still fails.
        if (const auto start = rowStart(m_state.currentRow()))
            playRow(m_state.currentRow(), *start);
        return;
    }
    if (m_state.CurrentFile.isEmpty()) {
        m_dialogs.message(QStringLiteral("请先从右上角的菜单中选择文件的播放范围"), m_app.AppTitle, MsgButtons::Ok,
                          MsgIcon::Critical);
        return;
    }
    const int row = m_state.currentRow();
    // At the range's first sentence Play goes on from the held position, so
    // after Pause it resumes. A notebook row before the range restarts
    // instead: the held position may lie in another file's row.
    if (m_state.CurrentNumber == 1 || (m_state.CurrentNumber < 1 && !m_list.NotebookMode)) {
        StartRange(0);
        return;
    }
    // Any other sentence is heard again from its beginning.
    if (const auto start = rowStart(row))
        playRow(row, *start);
}

void SentencePlayer::stepText(const QString &message)
{
    m_view.setSentenceText(QStringLiteral("\r\n          ") + message);
}

void SentencePlayer::StepSentence(std::int16_t step)
{
    if (m_state.CurrentFile.isEmpty()) {
        stepText(QStringLiteral("你并没有打开或者播放文件啊!"));
        return;
    }
    if (step > 0 && m_state.CurrentNumber >= m_state.rangeLength()) {
        stepText(QStringLiteral("已到最后一句了,我怎么向前进啊?"));
        return;
    }
    if (step < 0 && m_state.CurrentNumber <= 1) {
        stepText(QStringLiteral("已到第一句了,我怎么往向退啊?"));
        return;
    }
    int number = m_state.CurrentNumber + step;
    if (number <= 0)
        number = 1;
    m_state.CurrentNumber = std::int16_t(number);
    // Both kinds of list land on the beginning of the sentence.
    if (!seekToRow(m_state.currentRow())) {
        m_dialogs.message(QStringLiteral("请不要频繁按动,否则系统繁忙会出错!"), m_app.AppTitle, MsgButtons::Ok,
                          MsgIcon::None);
        return;
    }
    // Paused, or after the range has ended, no notification follows the
    // seek: the display shows the sentence that Play will play.
    refreshDisplay();
}

void SentencePlayer::first()
{
    if (m_list.NotebookMode) {
        // The first notebook row of the open file, from its own begin Mark:
        // the start of the file may be a sentence that is not in the notebook.
        for (int k = 1; k <= m_list.count(); ++k) {
            const auto begin = m_list.Mark(k);
            if (begin && m_list.EndMark(k) && rowFile(k) == m_state.CurrentFile) {
                setCurrentRow(k);
                m_component.Seek(*begin);
                return;
            }
        }
    }
    m_component.Seek(0);
}

void SentencePlayer::goToSliderSentence()
{
    // The slider counts the range's sentences from 1.
    const int row = std::max(m_view.sliderValue(), 1) + m_state.RangeStart - 1;
    setCurrentRow(row);
    if (seekToRow(row))
        refreshDisplay(); // paused, no notification would show it
}

void SentencePlayer::askStartSentence()
{
    // Offers the current row and reads the answer as a row of the whole list.
    const int offered = m_state.RangeStart >= 1 ? m_state.currentRow() : m_state.CurrentNumber;
    const std::optional<QString> answer =
        m_dialogs.input(QStringLiteral("请输入从第几句开始播放"), m_app.AppTitle, QString::number(offered));
    if (!answer)
        return;
    const std::optional<std::int16_t> n = readPromptNumber(*answer);
    if (!n)
        return;
    const int row = std::max<int>(*n, 1);
    if (const auto start = rowStart(row))
        playRow(row, *start);
}

void SentencePlayer::textChoiceChanged()
{
    ShowSentenceText(0);
}

} // namespace orvalen
