// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/mcidevice.h"

#include "recorder/recoverysession.h"
#include "recorder/takecapture.h"
#include "recorder/componentplayback.h"

#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace orvalen {

namespace {

// Clamps to [0, INT32_MAX]: a negative value reads as 0, and anything past about 24.8 days of
// milliseconds reads as the maximum instead of wrapping around.
std::int32_t toInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// Delegates with an empty Setup; the other constructor fills in what Setup leaves blank.
MciDevice::MciDevice(QObject *parent) : MciDevice(Setup{}, parent) {}

MciDevice::MciDevice(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)), m_capture(std::make_unique<TakeCapture>())
{
    if (m_setup.recoveryFolder.isEmpty())
        m_setup.recoveryFolder = defaultRecoveryFolder();
    // Every slow step below runs through m_setup.slowWork, so it must hold a callable before any
    // of them.
    if (!m_setup.slowWork)
        m_setup.slowWork = waitOnWorker;
    // A Setup can supply its own playback; otherwise the audio player component plays.
    m_player = m_setup.playback ? m_setup.playback() : std::make_unique<ComponentPlayback>();
    // The end of the file while playing holds the position at the current length, so the next
    // play, finding start >= length, starts over from 0. An end reported in any other mode is
    // ignored.
    connect(m_player.get(), &SoundPlayback::finished, this, [this] {
        if (m_mode == Mode::Playing) {
            m_heldMs = lengthNow();
            setMode(Mode::Stopped);
        }
    });
    // If the capture breaks during a take, what was captured is folded in first. If that fold
    // fails too, both messages go out, joined by a newline, in a single failed signal.
    connect(m_capture.get(), &TakeCapture::failed, this, [this](const QString &message) {
        if (m_mode == Mode::Recording && !finishTake()) {
            Q_EMIT failed(message + QLatin1Char('\n') + m_error);
            return;
        }
        Q_EMIT failed(message);
    });
}

MciDevice::~MciDevice()
{
    // Whatever was recorded stays in the recovery folder: the capture closes
    // its file and the session lets go of its lock without removing anything.
    m_capture->stop();
    m_player->close();
}

// The recovery folder under the application's local data location.
QString MciDevice::defaultRecoveryFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("unsaved-recordings"));
}

// A one-shot start position. Only the next play() or record() consumes and clears it; seek()
// leaves it pending.
void MciDevice::setFrom(std::int32_t ms)
{
    m_from = ms;
    m_fromPending = true;
}

// Clears m_error first, so errorString reflects only this action. m_command holds the word of the
// action that ran, with ToStart as "prev" and ToEnd as "next". Close always reports success.
bool MciDevice::run(Action action, std::int64_t ms)
{
    m_error.clear();
    switch (action) {
    case Action::Open:
        m_command = QStringLiteral("open");
        return open();
    case Action::Close:
        m_command = QStringLiteral("close");
        close();
        return true;
    case Action::Save:
        m_command = QStringLiteral("save");
        return save();
    case Action::Play:
        m_command = QStringLiteral("play");
        return play();
    case Action::Pause:
        m_command = QStringLiteral("pause");
        return pause();
    case Action::Stop:
        m_command = QStringLiteral("stop");
        return stop();
    case Action::Record:
        m_command = QStringLiteral("record");
        return record();
    case Action::ToStart:
        m_command = QStringLiteral("prev");
        return seek(0);
    case Action::ToEnd:
        m_command = QStringLiteral("next");
        // seek() clamps this to the current length, so "next" goes to the end.
        return seek(std::numeric_limits<std::int64_t>::max());
    case Action::Seek:
        m_command = QStringLiteral("seek") + QString::number(ms);
        return seek(ms);
    }
    return false;
}

// Accepts a word case-insensitively, with surrounding blanks trimmed, or "seek" followed directly
// by digits. m_command ends up holding the text exactly as it was given.
bool MciDevice::setCommand(const QString &command)
{
    static const std::pair<const char *, Action> kWords[] = {
        {"open", Action::Open},     {"close", Action::Close},  {"save", Action::Save},
        {"play", Action::Play},     {"pause", Action::Pause},  {"stop", Action::Stop},
        {"record", Action::Record}, {"prev", Action::ToStart}, {"next", Action::ToEnd},
    };
    const QString c = command.trimmed().toLower();
    // done stays empty only when nothing matched. A recognised command that fails returns its own
    // error, not the unknown-command message.
    std::optional<bool> done;
    for (const auto &[word, typed] : kWords)
        if (c == QLatin1String(word))
            done = run(typed);
    // "seek1500" seeks to 1500 ms. "seek 1500", "seek-5" and a bare "seek" contain no valid digit
    // run, so they count as unknown.
    if (!done && c.startsWith(QLatin1String("seek")) && c.size() > 4) {
        const QStringView digits = QStringView(c).mid(4);
        if (std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) {
            // More digits than fit are past any end.
            bool ok = false;
            const qlonglong ms = digits.toLongLong(&ok);
            done = run(Action::Seek, ok ? ms : std::numeric_limits<std::int64_t>::max());
        }
    }
    // This replaces the word run() stored with the text as given: untrimmed and in its original
    // case.
    m_command = command;
    if (!done) {
        m_error.clear();
        return fail(QStringLiteral("录音设备不认识命令“%1”。").arg(command));
    }
    return *done;
}

// nullopt unless isOpen(). Otherwise the length in ms, including a take still being recorded.
std::optional<std::int32_t> MciDevice::Length() const
{
    if (!isOpen())
        return std::nullopt;
    return toInt32(lengthNow());
}

std::optional<std::int32_t> MciDevice::Position() const
{
    if (!isOpen())
        return std::nullopt;
    return toInt32(positionNow());
}

// Recording works only into an open WAV file of at most two channels.
bool MciDevice::canRecord() const
{
    return isOpen() && m_kind == Kind::Wave && m_wave.channels <= 2;
}

bool MciDevice::hasUnsavedTake() const
{
    // Unsaved means a take has been folded in since opening or saving, or a running take has
    // captured at least one frame.
    return m_dirty || (m_mode == Mode::Recording && takeFrames() > 0);
}

std::int64_t MciDevice::takeFrames() const
{
    return m_mode == Mode::Recording ? m_capture->frames() : 0;
}

// For WAV, the file's frames plus the running take's, converted to ms: 44100 + 22050 frames at
// 44100 Hz give 1500. max(1, …) keeps a zero rate from dividing by zero.
std::int64_t MciDevice::lengthNow() const
{
    if (m_kind == Kind::Wave)
        return (m_wave.frames + takeFrames()) * 1000 / std::max(1, m_wave.sampleRate);
    return m_player->lengthMs();
}

std::int64_t MciDevice::positionNow() const
{
    switch (m_mode) {
    case Mode::NotOpen:
        return 0;
    case Mode::Playing:
        // The player's position can run slightly past the computed length, so it is capped there.
        return std::min(m_player->positionMs(), lengthNow());
    case Mode::Recording:
        // While recording, the position grows from the insert point with each captured frame.
        // record() always sets m_session before it enters Recording.
        return (m_session->state.insertFrame + takeFrames()) * 1000 / std::max(1, m_wave.sampleRate);
    case Mode::Stopped:
    case Mode::Paused:
        break;
    }
    return m_heldMs;
}

// Emits statusChanged on every call, even when the mode stays the same.
void MciDevice::setMode(Mode m)
{
    m_mode = m;
    Q_EMIT statusChanged();
}

// Returns false, so callers can write return fail(...).
bool MciDevice::fail(const QString &message)
{
    m_error = message;
    return false;
}

// The player is closed and the flags reset first, so a reopen that fails leaves nothing marked
// loaded. For an empty WAV, m_loaded stays false, so play() returns true without playing anything.
bool MciDevice::loadContent(std::int64_t atMs, bool deferWave)
{
    m_player->close();
    m_loaded = false;
    m_playerPending = false;
    // An empty wave file is fine to record into; there is nothing to play.
    if (m_kind == Kind::Wave && m_wave.frames == 0)
        return true;
    // A wave file's length and format come from its header, which open()
    // has read; the player, and the decoding libraries behind it, are needed
    // only to sound it. Opening the recording at start so loads none of them
    // before the window is seen. Play and seek start from m_heldMs.
    if (m_kind == Kind::Wave && deferWave) {
        m_loaded = true;
        m_playerPending = true;
        return true;
    }
    if (!m_player->open(m_contentPath))
        return fail(m_player->errorString());
    m_loaded = true;
    // A seek happens only for a positive position. If that seek fails, the result is false with
    // the player's error, but m_loaded stays true.
    return atMs <= 0 || m_player->seek(atMs) || fail(m_player->errorString());
}

// Opens the deferred WAV at the first play. The pending flag is cleared before the attempt, so a
// failed open is not retried, and m_loaded turns false, so later plays quietly do nothing.
bool MciDevice::openPlayer()
{
    if (!m_playerPending)
        return true;
    m_playerPending = false;
    if (m_player->open(m_contentPath))
        return true;
    m_loaded = false;
    return fail(m_player->errorString());
}

bool MciDevice::open()
{
    // Closing first means a failed open leaves the device closed, not still holding the previous
    // file.
    close();
    // Device types compare case-insensitively: "WaveAudio", "AVIVideo", "dat" and "sequencer" all
    // match.
    const QString type = DeviceType.trimmed().toLower();
    const QString path = FileName;
    if (path.isEmpty())
        return fail(QStringLiteral("没有指定要打开的文件。"));

    Kind kind;
    QString content = path;
    if (type == QLatin1String("waveaudio")) {
        QString why;
        const auto info = probeWave(path, &why);
        if (!info)
            return fail(QStringLiteral("无法打开“%1”：%2。").arg(shown(path), why));
        kind = Kind::Wave;
        m_wave = *info;
    } else if (type == QLatin1String("avivideo") || type == QLatin1String("dat")) {
        // Only the file's existence is checked here. Because the deferral applies to WAV alone,
        // loadContent opens the player at once, and a track that cannot be decoded fails this
        // open.
        if (!QFileInfo(path).isFile())
            return fail(QStringLiteral("无法打开“%1”：文件不存在。").arg(shown(path)));
        kind = Kind::Track;
    } else if (type == QLatin1String("sequencer")) {
        // The MIDI file is rendered to a WAV inside a temporary folder, and that file lives only
        // as long as m_renderDir. The device plays it but cannot record into or save it.
        m_renderDir = std::make_unique<QTemporaryDir>();
        content = m_renderDir->filePath(QStringLiteral("midi.wav"));
        QString why;
        bool rendered = false;
        if (m_renderDir->isValid())
            m_setup.slowWork(QStringLiteral("正在把 MIDI 文件变成声音…"),
                             [&] { rendered = renderMidiToWave(path, m_setup.soundFonts, content, &why); });
        // If the temporary folder could not be made, rendering never ran and why is still empty,
        // so the temporary-file message is shown.
        if (!rendered) {
            m_renderDir.reset();
            // The learner may have several MIDI files: say which one.
            return fail(QStringLiteral("无法打开“%1”：%2")
                            .arg(shown(path), why.isEmpty() ? QStringLiteral("无法建立临时文件。") : why));
        }
        kind = Kind::Midi;
    } else {
        return fail(QStringLiteral("不支持的设备类型“%1”。").arg(DeviceType));
    }

    m_kind = kind;
    m_contentPath = content;
    // With deferWave, a WAV is opened only by its header here; the player waits for the first
    // play. On failure, the state set above is undone.
    if (!loadContent(0, true)) {
        m_renderDir.reset();
        m_wave = {};
        m_contentPath.clear();
        return false;
    }
    // m_openFile is set only after a successful open, since save() compares its target against it.
    m_openFile = path;
    m_heldMs = 0;
    m_dirty = false;
    setMode(Mode::Stopped);
    return true;
}

// Does nothing when already closed. Unlike the destructor, this discards the recovery session of
// any unsaved takes.
void MciDevice::close()
{
    if (m_mode == Mode::NotOpen)
        return;
    m_capture->stop();
    m_player->close();
    m_loaded = false;
    m_playerPending = false;
    if (m_session) {
        m_session->discard();
        m_session.reset();
    }
    m_renderDir.reset();
    m_openFile.clear();
    m_contentPath.clear();
    m_wave = {};
    m_dirty = false;
    m_heldMs = 0;
    setMode(Mode::NotOpen);
}

bool MciDevice::save()
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音。"));
    if (m_kind != Kind::Wave)
        return fail(QStringLiteral("只能保存 WAV 录音；现在打开的文件只用来播放。"));
    // A running take is folded in first, so the saved file includes it.
    if (m_mode == Mode::Recording && !finishTake())
        return false;
    const QString target = FileName.trimmed();
    if (target.isEmpty())
        return fail(QStringLiteral("没有指定保存的文件名。"));
    // QFileInfo equality compares the paths, so saving unchanged content to the file it came from
    // writes nothing.
    if (!m_dirty && QFileInfo(target) == QFileInfo(m_openFile))
        return true; // the file already holds exactly this

    // The position is read while the player is still open, because in Playing mode it comes from
    // the player. After a save the device is always Stopped.
    const std::int64_t pos = positionNow();
    // The target may be the very file that plays: let go of it first.
    m_player->close();
    QString why;
    bool saved = false;
    // On success the takes are in the target, so the session is discarded and further takes build
    // on the saved file.
    m_setup.slowWork(QStringLiteral("正在保存录音…"), [&] { saved = copyFileAtomically(m_contentPath, target, &why); });
    if (saved) {
        if (m_session) {
            m_session->discard();
            m_session.reset();
        }
        m_dirty = false;
        m_openFile = target;
        m_contentPath = target;
    }
    // Reopens whichever file is now current (the saved target, or the unchanged work file after a
    // failed save), so the device stays playable either way.
    m_heldMs = pos;
    const bool reopened = loadContent(pos);
    if (!saved)
        return fail(QStringLiteral("录音没有保存到“%1”：%2。").arg(shown(target), why));
    if (!reopened) {
        // Saved, but the saved file will not play back: say so rather than
        // leave a device that looks open and does nothing.
        const QString err = m_error;
        close();
        return fail(err);
    }
    setMode(Mode::Stopped);
    return true;
}

bool MciDevice::play()
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音。"));
    // A running take is folded in before playing.
    if (m_mode == Mode::Recording && !finishTake())
        return false;
    // The one-shot start is consumed even when play() returns early below.
    const bool fromGiven = m_fromPending;
    m_fromPending = false;
    const std::int64_t length = lengthNow();
    std::int64_t start = fromGiven ? m_from : positionNow();
    if (m_mode == Mode::Playing && !fromGiven)
        return true;
    // At the end, play starts over: length 5000 and position 5000 start at 0. A given start past
    // the end is clamped instead: setFrom(7000) starts at 5000.
    if (!fromGiven && start >= length)
        start = 0; // play at the end starts over
    start = std::clamp<std::int64_t>(start, 0, length);
    // An empty WAV has nothing to play, so this succeeds without entering Playing.
    if (!m_loaded)
        return true; // nothing to play
    if (!openPlayer())
        return false;
    if (!m_player->seek(start) || !m_player->play())
        return fail(m_player->errorString());
    setMode(Mode::Playing);
    return true;
}

bool MciDevice::pause()
{
    // Pausing during a take folds it in and leaves the device Stopped, not Paused. In any mode
    // other than Playing or Recording, pause does nothing.
    if (m_mode == Mode::Recording)
        return finishTake();
    if (m_mode == Mode::Playing) {
        m_heldMs = m_player->positionMs();
        m_player->pause();
        setMode(Mode::Paused);
    }
    return true;
}

bool MciDevice::stop()
{
    if (m_mode == Mode::Recording)
        return finishTake();
    // From Paused, the position held at the pause is kept; from Playing, it is read from the
    // player first.
    if (m_mode == Mode::Playing || m_mode == Mode::Paused) {
        if (m_mode == Mode::Playing)
            m_heldMs = m_player->positionMs();
        m_player->pause();
        setMode(Mode::Stopped);
    }
    return true;
}

// Any seek leaves the device Stopped, even if it was playing. Seeking to the end gives exactly the
// length, and the player's own seek result is ignored. When the player is not yet open, only the
// held position moves.
bool MciDevice::seek(std::int64_t ms)
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音。"));
    if (m_mode == Mode::Recording && !finishTake())
        return false;
    m_player->pause();
    m_heldMs = std::clamp<std::int64_t>(ms, 0, lengthNow());
    if (!m_playerPending)
        m_player->seek(m_heldMs);
    setMode(Mode::Stopped);
    return true;
}

bool MciDevice::record()
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音文件。"));
    if (m_kind != Kind::Wave)
        return fail(QStringLiteral("只能在 WAV 录音文件里录音；现在打开的文件只用来播放。"));
    if (!canRecord())
        return fail(QStringLiteral("这个 WAV 文件的声道太多，不能在里面录音。"));
    if (m_mode == Mode::Recording)
        return true;

    // The start is a pending setFrom value or the current position, clamped into the file.
    std::int64_t start = m_fromPending ? m_from : positionNow();
    m_fromPending = false;
    m_player->pause();
    start = std::clamp<std::int64_t>(start, 0, lengthNow());

    QString why;
    // The session is created at the first take and reused for later ones until a save or close.
    // Its basePath starts as the opened content and is replaced by each new work file.
    if (!m_session) {
        m_session = RecoverySession::create(m_setup.recoveryFolder, &why);
        if (!m_session)
            return fail(why + QStringLiteral("，无法录音。"));
        m_session->state.basePath = m_contentPath;
        m_session->state.sampleRate = m_wave.sampleRate;
        m_session->state.channels = m_wave.channels;
        m_session->state.format = m_wave.format;
    }
    TakeState &st = m_session->state;
    st.target = m_openFile;
    st.insertFrame = m_wave.frameAtMs(start);
    st.takePath = m_session->newFile(QStringLiteral("raw"));
    const QAudioDevice input = m_setup.input ? *m_setup.input : QMediaDevices::defaultAudioInput();
    // The state is stored before capture starts, so a crash mid-take finds it on disk. If either
    // step fails, the empty take file is removed, and the session is kept only if earlier takes
    // were folded in.
    const bool started =
        m_session->store(&why) && m_capture->start(input, m_wave.sampleRate, m_wave.channels, st.takePath, &why);
    if (!started) {
        QFile::remove(st.takePath);
        st.takePath.clear();
        if (m_dirty) {
            QString ignored;
            m_session->store(&ignored);
        } else {
            m_session->discard();
            m_session.reset();
        }
        m_heldMs = start;
        setMode(Mode::Stopped);
        return fail(why);
    }
    m_heldMs = start;
    setMode(Mode::Recording);
    return true;
}

// Called only in Recording mode, where m_session is set.
bool MciDevice::finishTake()
{
    m_capture->stop();
    TakeState &st = m_session->state;
    const std::int64_t frames = m_capture->frames();
    const std::int64_t insertFrame = st.insertFrame;
    QString why;
    // No frames means nothing to merge; the position returns to the insert point, e.g. frame 88200
    // at 44100 Hz gives 2000 ms.
    if (frames == 0) {
        QFile::remove(st.takePath);
        st.takePath.clear();
        if (m_dirty) {
            m_session->store(&why);
        } else {
            m_session->discard();
            m_session.reset();
        }
        m_heldMs = insertFrame * 1000 / std::max(1, m_wave.sampleRate);
        setMode(Mode::Stopped);
        return true;
    }

    // Each merge writes a fresh work file: the base with the take inserted at insertFrame.
    // writeWithTake returns the new total frame count.
    const QString work = m_session->newFile(QStringLiteral("wav"));
    WaveInfo format = m_wave;
    std::optional<std::int64_t> written;
    m_setup.slowWork(QStringLiteral("正在把刚才的录音并入录音文件…"), [&] {
        written = writeWithTake(st.basePath, format, insertFrame, st.takePath, frames, work, &why);
    });
    if (!written) {
        // The take stays on disk as recorded; letting go of the session
        // leaves it for the next start to offer back.
        m_session.reset();
        m_heldMs = insertFrame * 1000 / std::max(1, m_wave.sampleRate);
        if (!m_playerPending)
            m_player->seek(m_heldMs);
        setMode(Mode::Stopped);
        return fail(QStringLiteral("刚才的录音没能并入录音文件：%1。这段录音已保留，下次启动时可以恢复。").arg(why));
    }
    // The state is pointed at the new work file before anything is deleted. The take and the old
    // base are removed only once that state is stored, and the old base only when it lies inside
    // the session folder, so the file the learner opened is left alone.
    const QString oldBase = st.basePath;
    const QString take = st.takePath;
    st.basePath = work;
    st.takePath.clear();
    if (m_session->store(&why)) {
        QFile::remove(take);
        if (QFileInfo(oldBase).absolutePath() == QFileInfo(m_session->folder()).absoluteFilePath())
            QFile::remove(oldBase);
    }

    m_wave.frames = *written;
    m_contentPath = work;
    m_dirty = true;
    // The position lands just after the inserted take: insert frame 44100 plus 22050 frames at
    // 44100 Hz gives 1500 ms.
    m_heldMs = (insertFrame + frames) * 1000 / std::max(1, m_wave.sampleRate);
    const bool playable = loadContent(m_heldMs);
    setMode(Mode::Stopped);
    // The merge itself has succeeded even when this is false; false means only that the new file
    // will not play.
    return playable;
}

// Goes through sessions left behind by earlier runs and returns the first one holding any audio.
// Empty ones are adopted and discarded along the way, and ones whose state cannot be loaded are
// skipped and left untouched.
std::optional<MciDevice::LeftTake> MciDevice::findLeftTake()
{
    m_setAside.clear();
    const QStringList folders = RecoverySession::orphaned(m_setup.recoveryFolder, &m_setAside);
    for (const QString &folder : folders) {
        const auto st = RecoverySession::load(folder);
        if (!st)
            continue;
        std::int64_t frames = 0;
        QString ignored;
        if (!st->basePath.isEmpty()) {
            if (const auto base = probeWave(st->basePath, &ignored))
                frames += base->frames;
        }
        if (!st->takePath.isEmpty())
            frames += QFileInfo(st->takePath).size() / (2 * st->channels);
        if (frames == 0) {
            QString why;
            if (auto s = RecoverySession::adopt(folder, &why))
                s->discard();
            continue;
        }
        // For example, 88200 frames at 44100 Hz give 2000 ms.
        return LeftTake{folder, st->target, toInt32(frames * 1000 / st->sampleRate), st->updated};
    }
    return std::nullopt;
}

bool MciDevice::recoverTake(const LeftTake &take)
{
    // Recovering would replace the current recording, so an unsaved one blocks it.
    if (hasUnsavedTake())
        return fail(QStringLiteral("当前的录音还没有保存。"));
    QString why;
    auto session = RecoverySession::adopt(take.folder, &why);
    if (!session)
        return fail(why + QStringLiteral("。"));
    TakeState &st = session->state;
    if (st.sampleRate <= 0 || st.channels <= 0)
        return fail(QStringLiteral("这段录音的记录已损坏，无法恢复。"));

    // A take that was still running is folded in as finishTake would fold it. Missing files become
    // empty paths, and if the base cannot be read, the take alone starts the work file at frame 0.
    if (!st.takePath.isEmpty()) {
        // Fold the take that was running into a work file, as stopping it would have.
        WaveInfo format{st.sampleRate, st.channels, st.format, 0};
        const QString work = session->newFile(QStringLiteral("wav"));
        const QString take = QFileInfo(st.takePath).isFile() ? st.takePath : QString();
        QString base = QFileInfo(st.basePath).isFile() ? st.basePath : QString();
        std::optional<std::int64_t> written;
        m_setup.slowWork(QStringLiteral("正在恢复录音…"), [&] {
            written = writeWithTake(base, format, st.insertFrame, take, -1, work, &why);
            if (!written && !base.isEmpty()) // the file it went into is unreadable now: keep the take alone
                written = writeWithTake(QString(), format, 0, take, -1, work, &why);
        });
        if (!written)
            return fail(QStringLiteral("无法恢复这段录音：%1。").arg(why));
        const QString oldBase = st.basePath;
        st.basePath = work;
        st.takePath.clear();
        // The take is now part of the base, so no insert point remains.
        st.insertFrame = 0;
        if (session->store(&why)) {
            QFile::remove(take);
            if (QFileInfo(oldBase).absolutePath() == QFileInfo(session->folder()).absoluteFilePath())
                QFile::remove(oldBase);
        }
    }
    const auto info = probeWave(st.basePath, &why);
    if (!info)
        return fail(QStringLiteral("无法恢复这段录音：%1。").arg(why));

    // The current recording is closed only once the recovered file is ready, so any failure above
    // leaves it open as it was.
    close();
    m_kind = Kind::Wave;
    m_wave = *info;
    m_contentPath = st.basePath;
    if (!loadContent(0)) {
        m_wave = {};
        m_contentPath.clear();
        return false;
    }
    // The recovered session becomes the device's own. The recording counts as unsaved, and
    // FileName and DeviceType are set as if its target had been opened as a WAV, so a plain save
    // writes it back there.
    m_session = std::move(session);
    m_openFile = m_session->state.target;
    FileName = m_openFile;
    DeviceType = QStringLiteral("WaveAudio");
    m_dirty = true;
    m_heldMs = 0;
    setMode(Mode::Stopped);
    return true;
}

// If the session cannot be adopted, nothing is discarded and no error is reported.
void MciDevice::discardLeftTake(const LeftTake &take)
{
    QString why;
    if (auto s = RecoverySession::adopt(take.folder, &why))
        s->discard();
}

} // namespace orvalen
