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

std::int32_t toInt32(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

MciDevice::MciDevice(QObject *parent) : MciDevice(Setup{}, parent) {}

MciDevice::MciDevice(Setup setup, QObject *parent)
    : QObject(parent), setup_(std::move(setup)), capture_(std::make_unique<TakeCapture>())
{
    if (setup_.recoveryFolder.isEmpty())
        setup_.recoveryFolder = defaultRecoveryFolder();
    if (!setup_.slowWork)
        setup_.slowWork = waitOnWorker;
    player_ = setup_.playback ? setup_.playback() : std::make_unique<ComponentPlayback>();
    connect(player_.get(), &SoundPlayback::finished, this, [this] {
        if (mode_ == Mode::Playing) {
            heldMs_ = lengthNow();
            setMode(Mode::Stopped);
        }
    });
    connect(capture_.get(), &TakeCapture::failed, this, [this](const QString &message) {
        if (mode_ == Mode::Recording && !finishTake()) {
            Q_EMIT failed(message + QLatin1Char('\n') + error_);
            return;
        }
        Q_EMIT failed(message);
    });
}

MciDevice::~MciDevice()
{
    // Whatever was recorded stays in the recovery folder: the capture closes
    // its file and the session lets go of its lock without removing anything.
    capture_->stop();
    player_->close();
}

QString MciDevice::defaultRecoveryFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("unsaved-recordings"));
}

void MciDevice::setFrom(std::int32_t ms)
{
    from_ = ms;
    fromPending_ = true;
}

bool MciDevice::run(Action action, std::int64_t ms)
{
    error_.clear();
    switch (action) {
    case Action::Open:
        command_ = QStringLiteral("open");
        return open();
    case Action::Close:
        command_ = QStringLiteral("close");
        close();
        return true;
    case Action::Save:
        command_ = QStringLiteral("save");
        return save();
    case Action::Play:
        command_ = QStringLiteral("play");
        return play();
    case Action::Pause:
        command_ = QStringLiteral("pause");
        return pause();
    case Action::Stop:
        command_ = QStringLiteral("stop");
        return stop();
    case Action::Record:
        command_ = QStringLiteral("record");
        return record();
    case Action::ToStart:
        command_ = QStringLiteral("prev");
        return seek(0);
    case Action::ToEnd:
        command_ = QStringLiteral("next");
        return seek(std::numeric_limits<std::int64_t>::max());
    case Action::Seek:
        command_ = QStringLiteral("seek") + QString::number(ms);
        return seek(ms);
    }
    return false;
}

bool MciDevice::setCommand(const QString &command)
{
    static const std::pair<const char *, Action> kWords[] = {
        {"open", Action::Open},     {"close", Action::Close},  {"save", Action::Save},
        {"play", Action::Play},     {"pause", Action::Pause},  {"stop", Action::Stop},
        {"record", Action::Record}, {"prev", Action::ToStart}, {"next", Action::ToEnd},
    };
    const QString c = command.trimmed().toLower();
    std::optional<bool> done;
    for (const auto &[word, typed] : kWords)
        if (c == QLatin1String(word))
            done = run(typed);
    if (!done && c.startsWith(QLatin1String("seek")) && c.size() > 4) {
        const QStringView digits = QStringView(c).mid(4);
        if (std::all_of(digits.begin(), digits.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) {
            // More digits than fit are past any end.
            bool ok = false;
            const qlonglong ms = digits.toLongLong(&ok);
            done = run(Action::Seek, ok ? ms : std::numeric_limits<std::int64_t>::max());
        }
    }
    command_ = command;
    if (!done) {
        error_.clear();
        return fail(QStringLiteral("录音设备不认识命令“%1”。").arg(command));
    }
    return *done;
}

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

bool MciDevice::canRecord() const
{
    return isOpen() && kind_ == Kind::Wave && wave_.channels <= 2;
}

bool MciDevice::hasUnsavedTake() const
{
    return dirty_ || (mode_ == Mode::Recording && takeFrames() > 0);
}

std::int64_t MciDevice::takeFrames() const
{
    return mode_ == Mode::Recording ? capture_->frames() : 0;
}

std::int64_t MciDevice::lengthNow() const
{
    if (kind_ == Kind::Wave)
        return (wave_.frames + takeFrames()) * 1000 / std::max(1, wave_.sampleRate);
    return player_->lengthMs();
}

std::int64_t MciDevice::positionNow() const
{
    switch (mode_) {
    case Mode::NotOpen:
        return 0;
    case Mode::Playing:
        return std::min(player_->positionMs(), lengthNow());
    case Mode::Recording:
        return (session_->state.insertFrame + takeFrames()) * 1000 / std::max(1, wave_.sampleRate);
    case Mode::Stopped:
    case Mode::Paused:
        break;
    }
    return heldMs_;
}

void MciDevice::setMode(Mode m)
{
    mode_ = m;
    Q_EMIT statusChanged();
}

bool MciDevice::fail(const QString &message)
{
    error_ = message;
    return false;
}

bool MciDevice::loadContent(std::int64_t atMs, bool deferWave)
{
    player_->close();
    loaded_ = false;
    playerPending_ = false;
    // An empty wave file is fine to record into; there is nothing to play.
    if (kind_ == Kind::Wave && wave_.frames == 0)
        return true;
    // A wave file's length and format come from its header, which open()
    // has read; the player, and the decoding libraries behind it, are needed
    // only to sound it. Opening the recording at start so loads none of them
    // before the window is seen. Play and seek start from heldMs_.
    if (kind_ == Kind::Wave && deferWave) {
        loaded_ = true;
        playerPending_ = true;
        return true;
    }
    if (!player_->open(contentPath_))
        return fail(player_->errorString());
    loaded_ = true;
    return atMs <= 0 || player_->seek(atMs) || fail(player_->errorString());
}

bool MciDevice::openPlayer()
{
    if (!playerPending_)
        return true;
    playerPending_ = false;
    if (player_->open(contentPath_))
        return true;
    loaded_ = false;
    return fail(player_->errorString());
}

bool MciDevice::open()
{
    close();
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
        wave_ = *info;
    } else if (type == QLatin1String("avivideo") || type == QLatin1String("dat")) {
        if (!QFileInfo(path).isFile())
            return fail(QStringLiteral("无法打开“%1”：文件不存在。").arg(shown(path)));
        kind = Kind::Track;
    } else if (type == QLatin1String("sequencer")) {
        renderDir_ = std::make_unique<QTemporaryDir>();
        content = renderDir_->filePath(QStringLiteral("midi.wav"));
        QString why;
        bool rendered = false;
        if (renderDir_->isValid())
            setup_.slowWork(QStringLiteral("正在把 MIDI 文件变成声音…"),
                            [&] { rendered = renderMidiToWave(path, setup_.soundFonts, content, &why); });
        if (!rendered) {
            renderDir_.reset();
            // The learner may have several MIDI files: say which one.
            return fail(QStringLiteral("无法打开“%1”：%2")
                            .arg(shown(path), why.isEmpty() ? QStringLiteral("无法建立临时文件。") : why));
        }
        kind = Kind::Midi;
    } else {
        return fail(QStringLiteral("不支持的设备类型“%1”。").arg(DeviceType));
    }

    kind_ = kind;
    contentPath_ = content;
    if (!loadContent(0, true)) {
        renderDir_.reset();
        wave_ = {};
        contentPath_.clear();
        return false;
    }
    openFile_ = path;
    heldMs_ = 0;
    dirty_ = false;
    setMode(Mode::Stopped);
    return true;
}

void MciDevice::close()
{
    if (mode_ == Mode::NotOpen)
        return;
    capture_->stop();
    player_->close();
    loaded_ = false;
    playerPending_ = false;
    if (session_) {
        session_->discard();
        session_.reset();
    }
    renderDir_.reset();
    openFile_.clear();
    contentPath_.clear();
    wave_ = {};
    dirty_ = false;
    heldMs_ = 0;
    setMode(Mode::NotOpen);
}

bool MciDevice::save()
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音。"));
    if (kind_ != Kind::Wave)
        return fail(QStringLiteral("只能保存 WAV 录音；现在打开的文件只用来播放。"));
    if (mode_ == Mode::Recording && !finishTake())
        return false;
    const QString target = FileName.trimmed();
    if (target.isEmpty())
        return fail(QStringLiteral("没有指定保存的文件名。"));
    if (!dirty_ && QFileInfo(target) == QFileInfo(openFile_))
        return true; // the file already holds exactly this

    const std::int64_t pos = positionNow();
    // The target may be the very file that plays: let go of it first.
    player_->close();
    QString why;
    bool saved = false;
    setup_.slowWork(QStringLiteral("正在保存录音…"), [&] { saved = copyFileAtomically(contentPath_, target, &why); });
    if (saved) {
        if (session_) {
            session_->discard();
            session_.reset();
        }
        dirty_ = false;
        openFile_ = target;
        contentPath_ = target;
    }
    heldMs_ = pos;
    const bool reopened = loadContent(pos);
    if (!saved)
        return fail(QStringLiteral("录音没有保存到“%1”：%2。").arg(shown(target), why));
    if (!reopened) {
        // Saved, but the saved file will not play back: say so rather than
        // leave a device that looks open and does nothing.
        const QString err = error_;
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
    if (mode_ == Mode::Recording && !finishTake())
        return false;
    const bool fromGiven = fromPending_;
    fromPending_ = false;
    const std::int64_t length = lengthNow();
    std::int64_t start = fromGiven ? from_ : positionNow();
    if (mode_ == Mode::Playing && !fromGiven)
        return true;
    if (!fromGiven && start >= length)
        start = 0; // play at the end starts over
    start = std::clamp<std::int64_t>(start, 0, length);
    if (!loaded_)
        return true; // nothing to play
    if (!openPlayer())
        return false;
    if (!player_->seek(start) || !player_->play())
        return fail(player_->errorString());
    setMode(Mode::Playing);
    return true;
}

bool MciDevice::pause()
{
    if (mode_ == Mode::Recording)
        return finishTake();
    if (mode_ == Mode::Playing) {
        heldMs_ = player_->positionMs();
        player_->pause();
        setMode(Mode::Paused);
    }
    return true;
}

bool MciDevice::stop()
{
    if (mode_ == Mode::Recording)
        return finishTake();
    if (mode_ == Mode::Playing || mode_ == Mode::Paused) {
        if (mode_ == Mode::Playing)
            heldMs_ = player_->positionMs();
        player_->pause();
        setMode(Mode::Stopped);
    }
    return true;
}

bool MciDevice::seek(std::int64_t ms)
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音。"));
    if (mode_ == Mode::Recording && !finishTake())
        return false;
    player_->pause();
    heldMs_ = std::clamp<std::int64_t>(ms, 0, lengthNow());
    if (!playerPending_)
        player_->seek(heldMs_);
    setMode(Mode::Stopped);
    return true;
}

bool MciDevice::record()
{
    if (!isOpen())
        return fail(QStringLiteral("没有打开的录音文件。"));
    if (kind_ != Kind::Wave)
        return fail(QStringLiteral("只能在 WAV 录音文件里录音；现在打开的文件只用来播放。"));
    if (!canRecord())
        return fail(QStringLiteral("这个 WAV 文件的声道太多，不能在里面录音。"));
    if (mode_ == Mode::Recording)
        return true;

    std::int64_t start = fromPending_ ? from_ : positionNow();
    fromPending_ = false;
    player_->pause();
    start = std::clamp<std::int64_t>(start, 0, lengthNow());

    QString why;
    if (!session_) {
        session_ = RecoverySession::create(setup_.recoveryFolder, &why);
        if (!session_)
            return fail(why + QStringLiteral("，无法录音。"));
        session_->state.basePath = contentPath_;
        session_->state.sampleRate = wave_.sampleRate;
        session_->state.channels = wave_.channels;
        session_->state.format = wave_.format;
    }
    TakeState &st = session_->state;
    st.target = openFile_;
    st.insertFrame = wave_.frameAtMs(start);
    st.takePath = session_->newFile(QStringLiteral("raw"));
    const QAudioDevice input = setup_.input ? *setup_.input : QMediaDevices::defaultAudioInput();
    const bool started =
        session_->store(&why) && capture_->start(input, wave_.sampleRate, wave_.channels, st.takePath, &why);
    if (!started) {
        QFile::remove(st.takePath);
        st.takePath.clear();
        if (dirty_) {
            QString ignored;
            session_->store(&ignored);
        } else {
            session_->discard();
            session_.reset();
        }
        heldMs_ = start;
        setMode(Mode::Stopped);
        return fail(why);
    }
    heldMs_ = start;
    setMode(Mode::Recording);
    return true;
}

bool MciDevice::finishTake()
{
    capture_->stop();
    TakeState &st = session_->state;
    const std::int64_t frames = capture_->frames();
    const std::int64_t insertFrame = st.insertFrame;
    QString why;
    if (frames == 0) {
        QFile::remove(st.takePath);
        st.takePath.clear();
        if (dirty_) {
            session_->store(&why);
        } else {
            session_->discard();
            session_.reset();
        }
        heldMs_ = insertFrame * 1000 / std::max(1, wave_.sampleRate);
        setMode(Mode::Stopped);
        return true;
    }

    const QString work = session_->newFile(QStringLiteral("wav"));
    WaveInfo format = wave_;
    std::optional<std::int64_t> written;
    setup_.slowWork(QStringLiteral("正在把刚才的录音并入录音文件…"), [&] {
        written = writeWithTake(st.basePath, format, insertFrame, st.takePath, frames, work, &why);
    });
    if (!written) {
        // The take stays on disk as recorded; letting go of the session
        // leaves it for the next start to offer back.
        session_.reset();
        heldMs_ = insertFrame * 1000 / std::max(1, wave_.sampleRate);
        if (!playerPending_)
            player_->seek(heldMs_);
        setMode(Mode::Stopped);
        return fail(QStringLiteral("刚才的录音没能并入录音文件：%1。这段录音已保留，下次启动时可以恢复。").arg(why));
    }
    const QString oldBase = st.basePath;
    const QString take = st.takePath;
    st.basePath = work;
    st.takePath.clear();
    if (session_->store(&why)) {
        QFile::remove(take);
        if (QFileInfo(oldBase).absolutePath() == QFileInfo(session_->folder()).absoluteFilePath())
            QFile::remove(oldBase);
    }

    wave_.frames = *written;
    contentPath_ = work;
    dirty_ = true;
    heldMs_ = (insertFrame + frames) * 1000 / std::max(1, wave_.sampleRate);
    const bool playable = loadContent(heldMs_);
    setMode(Mode::Stopped);
    return playable;
}

std::optional<MciDevice::LeftTake> MciDevice::findLeftTake()
{
    setAside_.clear();
    const QStringList folders = RecoverySession::orphaned(setup_.recoveryFolder, &setAside_);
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
        return LeftTake{folder, st->target, toInt32(frames * 1000 / st->sampleRate), st->updated};
    }
    return std::nullopt;
}

bool MciDevice::recoverTake(const LeftTake &take)
{
    if (hasUnsavedTake())
        return fail(QStringLiteral("当前的录音还没有保存。"));
    QString why;
    auto session = RecoverySession::adopt(take.folder, &why);
    if (!session)
        return fail(why + QStringLiteral("。"));
    TakeState &st = session->state;
    if (st.sampleRate <= 0 || st.channels <= 0)
        return fail(QStringLiteral("这段录音的记录已损坏，无法恢复。"));

    if (!st.takePath.isEmpty()) {
        // Fold the take that was running into a work file, as stopping it would have.
        WaveInfo format{st.sampleRate, st.channels, st.format, 0};
        const QString work = session->newFile(QStringLiteral("wav"));
        const QString take = QFileInfo(st.takePath).isFile() ? st.takePath : QString();
        QString base = QFileInfo(st.basePath).isFile() ? st.basePath : QString();
        std::optional<std::int64_t> written;
        setup_.slowWork(QStringLiteral("正在恢复录音…"), [&] {
            written = writeWithTake(base, format, st.insertFrame, take, -1, work, &why);
            if (!written && !base.isEmpty()) // the file it went into is unreadable now: keep the take alone
                written = writeWithTake(QString(), format, 0, take, -1, work, &why);
        });
        if (!written)
            return fail(QStringLiteral("无法恢复这段录音：%1。").arg(why));
        const QString oldBase = st.basePath;
        st.basePath = work;
        st.takePath.clear();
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

    close();
    kind_ = Kind::Wave;
    wave_ = *info;
    contentPath_ = st.basePath;
    if (!loadContent(0)) {
        wave_ = {};
        contentPath_.clear();
        return false;
    }
    session_ = std::move(session);
    openFile_ = session_->state.target;
    FileName = openFile_;
    DeviceType = QStringLiteral("WaveAudio");
    dirty_ = true;
    heldMs_ = 0;
    setMode(Mode::Stopped);
    return true;
}

void MciDevice::discardLeftTake(const LeftTake &take)
{
    QString why;
    if (auto s = RecoverySession::adopt(take.folder, &why))
        s->discard();
}

} // namespace orvalen
