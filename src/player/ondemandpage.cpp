// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/audiocomponent.h"
#include "player/rangenumber.h"
#include "player/sentenceplayer.h"

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "material/materialtext.h"
#include "material/sentencelist.h"

#include <algorithm>

namespace orvalen {

// The on-demand page of the sentence player. Choosing a material loads its list and makes that
// whole list the range. A click on a row plays that one sentence, with an end limit at the
// sentence's end. The page's Play reads the two range boxes, checks them against the list, sets
// RangeStart, RangeEnd and the limit, then starts the first row. Opening the page and each page
// button first stop the component, so its PlaybackEnded books the resume point of what was
// playing.
void SentencePlayer::openOnDemandPage()
{
    stopComponent();
    m_view.showPage(PlayerPage::Setup);
}

void SentencePlayer::onDemandMaterialChosen()
{
    m_list.clear();
    // Closing clears CurrentFile, and clearing m_unopenedFile keeps Play from retrying a file of
    // the previous material.
    closeComponent();
    m_unopenedFile.clear();
    m_view.setListBusy(false);
    const QString text = m_view.comboText();
    std::int16_t index = kMaterialNone;
    if (text == QStringLiteral("英语九百句"))
        index = kMaterial900;
    else if (text == QStringLiteral("每日英语"))
        index = kMaterial365;
    else if (text == QStringLiteral("生 句 本"))
        index = kMaterialNotebook;
    // The prompt text, or any unknown entry, leaves the list empty and MaterialIndex unchanged.
    if (index == kMaterialNone) {
        m_list.ItemCounter = 0;
        return;
    }
    loadList(index);
    // An empty notebook is announced only when the notebook itself could be read.
    if (index == kMaterialNotebook && m_list.count() == 0 && notebookReadable(m_db))
        m_dialogs.message(emptyNotebookMessage(), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Information);
    // The resume point of what plays from here belongs to this material, and
    // the range is the list just loaded.
    m_state.MaterialIndex = index;
    resetRangeToList();
}

void SentencePlayer::playOnDemandRow(int row)
{
    // Clicks are ignored until the sentence begins. Busy is cleared by a pause at the limit, by
    // PlaybackEnded, by stopComponent or by the failure path below.
    if (m_view.listBusy())
        return;
    m_view.setListBusy(true);
    if (!playSingle(row)) {
        // Nothing plays, so no limit of this click may pause a later playback.
        m_state.EndLimit = kNoLimit;
        m_limitFile.clear();
        m_view.setListBusy(false);
        m_dialogs.message(QStringLiteral("系统出现错误, 请检查文件是否存在!"), m_app.AppTitle, MsgButtons::Ok,
                          MsgIcon::Critical);
    }
}

bool SentencePlayer::playSingle(int row)
{
    const std::optional<QString> path = rowFile(row);
    const std::optional<std::int32_t> start = rowStart(row);
    const std::optional<std::int32_t> end = rowEnd(row);
    if (!path || !start || !end)
        return false;
    // The limit is set before opening, so onPositionChanged pauses past this row's end, and
    // m_limitFile ties the limit to this row's file only.
    m_state.EndLimit = *end;
    m_limitFile = *path;
    // Silent, because playOnDemandRow shows its own error when this returns false.
    if (!openFile(*path, OpenFailure::Silent)) // its own message follows
        return false;
    setCurrentRow(row);
    // Sought before Play, so the sentence is heard from its first sample.
    syncEndLimit();
    // False when the seek or Play fails, which the caller treats like a missing file.
    return m_component.Seek(*start) && m_component.Play();
}

void SentencePlayer::onDemand(OnDemandAction action)
{
    stopComponent();
    switch (action) {
    case OnDemandAction::Play:
        rangePlay();
        break;
    case OnDemandAction::Close:
        m_view.closeWindow();
        break;
    case OnDemandAction::Back:
        m_view.showPage(PlayerPage::Main);
        break;
    }
}

void SentencePlayer::rangePlay()
{
    const QString from = m_view.rangeText(0);
    const QString to = m_view.rangeText(1);
    if (from.trimmed().isEmpty() || to.trimmed().isEmpty()) {
        const MsgAnswer answer = m_dialogs.message(QStringLiteral("未指定播放范围，程序将直接返回! 确定吗? "),
                                                   m_app.AppTitle, MsgButtons::YesNo, MsgIcon::None);
        if (answer == MsgAnswer::Yes)
            m_view.showPage(PlayerPage::Main);
        return;
    }
    if (m_view.comboText() == comboPrompt()) {
        const MsgAnswer answer = m_dialogs.message(QStringLiteral("请选择播放的内容！"), m_app.AppTitle,
                                                   MsgButtons::OkCancel, MsgIcon::None);
        if (answer == MsgAnswer::Cancel)
            m_view.showPage(PlayerPage::Main);
        return;
    }
    const std::optional<std::int16_t> b = readRangeNumber(from);
    const std::optional<std::int16_t> e = readRangeNumber(to);
    if (!b || !e)
        return;

    // Each failed check adds its own line. For example, with 300 rows, from -1 to 500 shows two
    // lines.
    QString message;
    if (*b < 0)
        message = QStringLiteral("播放句子的序号不能为负");
    if (*e > m_list.count())
        message += QStringLiteral("\r\n播放句子的序号不能超过总的记录数");
    if (*b > *e)
        message += QStringLiteral("\r\n开始序号不能大于结束序号");
    if (!message.isEmpty()) {
        m_dialogs.message(message, m_app.AppTitle, MsgButtons::Ok, MsgIcon::None);
        return;
    }

    // A range from 0 plays from row 1. There is no row 0 to end at.
    const int first = std::max<int>(*b, 1);
    const int last = *e;
    // In normal mode this is Mark(last), and in notebook mode it is EndMark(last), so playback
    // pauses after the last sentence.
    const std::optional<std::int32_t> end = rowEnd(last);
    const std::optional<QString> endFile = rowFile(last);
    if (!end || !endFile)
        return;

    m_state.RangeStart = std::int16_t(first);
    m_state.RangeEnd = std::int16_t(last);
    m_view.setSliderMinimum(1);
    m_view.setSliderMaximum(m_state.rangeLength());
    m_state.EndLimit = *end;
    m_limitFile = *endFile;
    // With no start for the first row nothing plays, but the main page is still shown.
    if (const auto start = rowStart(first))
        playRow(first, *start);
    m_view.showPage(PlayerPage::Main);
}

} // namespace orvalen
