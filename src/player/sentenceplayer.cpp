// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/sentenceplayer.h"

#include "app/appcontext.h"
#include "app/dialogs.h"
#include "material/materialdb.h"
#include "material/materialtext.h"
#include "material/sentencelist.h"
#include "player/audiocomponent.h"
#include "player/playerlog.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>

namespace orvalen {

Q_LOGGING_CATEGORY(lcPlayer, "orvalen.player", QtWarningMsg)

namespace {

std::int16_t to16(int value)
{
    return std::int16_t(
        std::clamp<int>(value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

} // namespace

SentencePlayer::SentencePlayer(AudioComponent &component, SentenceList &list, MaterialDb &db, const AppContext &app,
                               Dialogs &dialogs, PlayerView &view, QObject *parent)
    : QObject(parent), m_component(component), m_list(list), m_db(db), m_app(app), m_dialogs(dialogs), m_view(view)
{
    // Direct connections: Stop raises PlaybackEnded inside the call, and the
    // handlers drive the component from inside its own notifications.
    connect(&m_component, &AudioComponent::PositionChanged, this, &SentencePlayer::onPositionChanged,
            Qt::DirectConnection);
    // A lost sound output ends the playback too, but says nothing about the
    // file: it is told as what it is (by the window), not as a file cut short.
    connect(&m_component, &AudioComponent::OutputLost, this, [this] { m_outputLost = true; });
    connect(&m_component, &AudioComponent::PlaybackEnded, this, &SentencePlayer::onPlaybackEnded, Qt::DirectConnection);
}

void SentencePlayer::load(const SavedSettings &saved)
{
    m_state = PlayerState{};
    m_state.MaterialIndex = saved.MaterialIndex;
    m_state.CurrentNumber = saved.CurrentNumber;
    m_state.ResumeSlots = saved.ResumeSlots;
    m_state.EndLimit = kNoLimit;
    m_limitFile.clear();
    m_list.NotebookMode = false;
    m_view.showPage(PlayerPage::Main);
}

SavedSettings SentencePlayer::closing()
{
    // Stop raises PlaybackEnded while a file plays or is paused, which books
    // the resume point before the values are saved.
    stopComponent();
    SavedSettings saved;
    saved.MaterialIndex = m_state.MaterialIndex;
    saved.CurrentNumber = m_state.CurrentNumber;
    saved.ResumeSlots = m_state.ResumeSlots;
    return saved;
}

QString SentencePlayer::audioFile(const QString &code) const
{
    return m_app.file(QString(QStringLiteral("source/") + code + QStringLiteral(".sec")));
}

// ---- rows -----------------------------------------------------------------

std::optional<QString> SentencePlayer::rowFile(int k) const
{
    const SentenceRow *row = m_list.row(k);
    if (!row)
        return std::nullopt;
    return audioFile(row->code);
}

std::optional<std::int32_t> SentencePlayer::rowStart(int k) const
{
    if (!m_list.row(k))
        return std::nullopt;
    if (m_list.NotebookMode)
        return m_list.Mark(k); // a notebook row begins at its own Mark
    if (k == 1)
        return 0;
    return m_list.Mark(k - 1);
}

std::optional<std::int32_t> SentencePlayer::rowEnd(int k) const
{
    return m_list.NotebookMode ? m_list.EndMark(k) : m_list.Mark(k);
}

std::int32_t SentencePlayer::normalEnd(int k) const
{
    // A row without a readable Mark ends where the row before it ends, as the
    // loader carries it: the walk treats it as an empty sentence.
    for (; k >= 1; --k)
        if (const auto mark = m_list.Mark(k))
            return *mark;
    return 0;
}

std::optional<int> SentencePlayer::notebookRowAt(const QString &file, std::int32_t position) const
{
    for (int k = 1; k <= m_list.count(); ++k) {
        const auto begin = m_list.Mark(k);
        const auto end = m_list.EndMark(k);
        if (begin && end && *begin <= position && position < *end && rowFile(k) == file)
            return k;
    }
    return std::nullopt;
}

void SentencePlayer::setCurrentRow(int row)
{
    m_state.CurrentNumber = to16(row - m_state.RangeStart + 1);
}

// ---- component --------------------------------------------------------------

bool SentencePlayer::openFile(const QString &path, OpenFailure onFailure)
{
    if (path == m_state.CurrentFile)
        return true;
    if (m_component.isOpen())
        closeComponent();
    m_lastPosition = -1;
    if (!m_component.Open(path, QString())) {
        qCDebug(lcPlayer) << "open failed:" << path << m_component.errorString();
        m_unopenedFile = path;
        if (onFailure == OpenFailure::Report)
            reportOpenFailure(path);
        return false;
    }
    m_unopenedFile.clear();
    m_state.CurrentFile = path;
    return true;
}

void SentencePlayer::reportOpenFailure(const QString &path)
{
    // Otherwise nothing happens, and Play then asks for the material the
    // learner has just chosen.
    const QString shown = QDir::toNativeSeparators(path);
    const QString text = QFileInfo::exists(path) ? QStringLiteral("无法打开声音文件“%1”，文件可能已损坏。").arg(shown)
                                                 : QStringLiteral("找不到声音文件“%1”，请检查它是否存在。").arg(shown);
    m_dialogs.message(text, m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
}

void SentencePlayer::reportEarlyEnd()
{
    const int row = m_state.currentRow();
    if (m_state.CurrentFile.isEmpty() || rowFile(row) != m_state.CurrentFile)
        return;
    const std::optional<std::int32_t> end = m_list.NotebookMode ? rowEnd(row) : std::optional(normalEnd(row));
    // One unit of slack: the last unit of a file may round either way.
    if (!end || *end <= m_lastPosition + 1)
        return;
    m_dialogs.message(QStringLiteral("声音文件“%1”在第%2句处提前结束，文件可能不完整或已损坏。")
                          .arg(QDir::toNativeSeparators(m_state.CurrentFile))
                          .arg(row),
                      m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
}

void SentencePlayer::closeComponent()
{
    // CurrentFile names what the component holds, so it goes with the file.
    m_component.Close();
    m_state.CurrentFile.clear();
}

void SentencePlayer::stopComponent()
{
    const QScopedValueRollback stopping(m_stopping, true);
    m_component.Stop();
    m_view.setListBusy(false);
}

bool SentencePlayer::playRow(int row, std::optional<std::int32_t> seekTo)
{
    const std::optional<QString> path = rowFile(row);
    if (!path)
        return false;
    m_view.setSliderMaximum(m_state.rangeLength());
    setCurrentRow(row);
    if (!openFile(*path))
        return false;
    // The component seeks while stopped or paused, so the start is sought
    // before Play: nothing from the old position is heard.
    bool ok = true;
    if (seekTo && !m_component.Seek(*seekTo))
        ok = false;
    syncEndLimit();
    if (!m_component.Play())
        ok = false;
    return ok;
}

bool SentencePlayer::seekToRow(int row)
{
    if (m_state.CurrentFile.isEmpty())
        return false;
    const std::optional<std::int32_t> start = rowStart(row);
    const std::optional<QString> path = rowFile(row);
    if (!start || !path)
        return false;
    setCurrentRow(row);
    if (*path == m_state.CurrentFile)
        return m_component.Seek(*start);
    // A notebook row in the other material's file.
    if (!openFile(*path))
        return false;
    const bool sought = m_component.Seek(*start);
    syncEndLimit();
    return m_component.Play() && sought;
}

// ---- range start --------------------------------------------------------------

void SentencePlayer::StartRange(std::int32_t start)
{
    playRow(m_state.RangeStart, start != 0 ? std::optional<std::int32_t>(start) : std::nullopt);
}

// ---- material commands ----------------------------------------------------------

void SentencePlayer::chooseCourse900()
{
    chooseMaterial(kMaterial900);
}

void SentencePlayer::chooseCourse365()
{
    chooseMaterial(kMaterial365);
}

void SentencePlayer::chooseNotebook()
{
    chooseMaterial(kMaterialNotebook);
}

void SentencePlayer::loadList(std::int16_t index)
{
    m_list.clear();
    m_list.ItemCounter = 0; // rows are numbered from 1 at every load
    m_list.NotebookMode = index == kMaterialNotebook;
    switch (index) {
    case kMaterial365:
        LoadMaterialList(m_db, m_list, QStringLiteral("365"), false);
        break;
    case kMaterial900:
        LoadMaterialList(m_db, m_list, QStringLiteral("900"), false);
        break;
    case kMaterialNotebook:
        LoadMaterialList(m_db, m_list, QStringLiteral("365"), true);
        LoadMaterialList(m_db, m_list, QStringLiteral("900"), true);
        break;
    default:
        break;
    }
}

void SentencePlayer::resetRangeToList()
{
    m_state.RangeStart = 1;
    m_state.RangeEnd = to16(m_list.count());
    m_state.CurrentNumber = 1;
}

void SentencePlayer::chooseMaterial(std::int16_t index)
{
    // Stop before MaterialIndex changes: the PlaybackEnded it raises books the
    // resume point to the material that was playing.
    stopComponent();
    m_state.MaterialIndex = index;
    if (index == kMaterial900)
        closeComponent();
    loadList(index);
    m_state.RangeEnd = to16(m_list.count());
    if (m_list.NotebookMode && m_list.count() == 0 && notebookReadable(m_db)) {
        resetRangeToList();
        m_dialogs.message(emptyNotebookMessage(), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Information);
        return;
    }

    // A resume point is a list row; one the list no longer has is no resume point.
    const int slot = m_state.ResumeSlots[std::size_t(index)];
    if (slot > 1 && m_list.row(slot)) {
        const MsgAnswer answer =
            m_dialogs.message(QStringLiteral("是否接上一次播放？"), m_app.AppTitle, MsgButtons::YesNo, MsgIcon::None);
        if (answer != MsgAnswer::Yes) {
            // The list is loaded and nothing plays; the range is the new list,
            // its first sentence ready in the component, so that Play starts
            // it instead of asking for a material the learner just chose.
            resetRangeToList();
            holdAtFirstRow();
            return;
        }
        m_state.RangeStart = std::int16_t(slot);
        if (const auto start = rowStart(slot))
            playRow(slot, *start);
        return;
    }
    m_state.RangeStart = 1;
    if (m_list.NotebookMode) {
        if (const auto start = rowStart(1))
            playRow(1, *start);
    } else {
        StartRange(0); // the command stopped the component: its file plays from the start
    }
}

void SentencePlayer::holdAtFirstRow()
{
    const std::optional<QString> path = rowFile(1);
    const std::optional<std::int32_t> start = rowStart(1);
    if (!path || !start || !openFile(*path))
        return;
    // Open and Stop hold the start of the file; a notebook row begins at its own Mark.
    if (*start != 0)
        m_component.Seek(*start);
}

void SentencePlayer::onPlaybackEnded()
{
    m_view.setListBusy(false);
    if (!m_component.isOpen() && !m_state.CurrentFile.isEmpty()) {
        // The component gave the file up after Open (a long file whose
        // index showed it cannot be played): told as a file that cannot be
        // opened, and Play tries it again, not the end of a file cut short.
        m_unopenedFile = m_state.CurrentFile;
        m_state.CurrentFile.clear();
        reportOpenFailure(m_unopenedFile);
    } else if (!m_stopping && !m_outputLost) {
        reportEarlyEnd();
    }
    m_outputLost = false;
    m_state.EndLimit = kNoLimit;
    m_limitFile.clear();
    const int index = m_state.MaterialIndex;
    if (index < 0 || index > 2)
        return;
    // The resume point is the list row, so a resumed range resumes right again.
    m_state.ResumeSlots[std::size_t(index)] =
        m_state.CurrentNumber >= m_state.rangeLength() ? std::int16_t(0) : to16(m_state.currentRow());
}

QStringList SentencePlayer::comboEntries()
{
    return {QStringLiteral("生 句 本"), QStringLiteral("每日英语"), QStringLiteral("英语九百句")};
}

QString SentencePlayer::comboPrompt()
{
    return QStringLiteral("选择播放的内容");
}

} // namespace orvalen
