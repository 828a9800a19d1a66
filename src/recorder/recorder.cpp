// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/recorder.h"

#include "recorder/formatduration.h"
#include "recorder/mcidevice.h"

#include <QLocale>

namespace orvalen {

const QString Recorder::kOpenTitle = QStringLiteral("打开声音文件");
const QString Recorder::kOpenFilter = QStringLiteral("所有声音文件(*.wav,*.mid,*.avi,*.dat)|*.wav;*.mid;*.avi;*.dat");
const QString Recorder::kSaveTitle = QStringLiteral("保存当前录音文件");
const QString Recorder::kSaveFilter = QStringLiteral("声音文件(*.wav)|*.wav");

namespace {

const QString kAskSaveText = QStringLiteral("当前录音还没有保存，是否保存？\n（选“否”将放弃这段录音）");
const QString kKeptText =
    QStringLiteral("\n\n这段录音没有丢失：可以用“另 存 为”保存到别处；如果现在退出，下次启动时会提示恢复。");

// The device type the open dialog's choice selects, by the last three
// letters of the path; nothing for other endings.
QString deviceTypeForPath(const QString &path)
{
    // Only the last three letters count, case aside: "take.Mid" gives "MID" and so SEQUENCER. Any
    // other ending returns empty, and OpenRecording then keeps the DeviceType it had.
    const QString letters = path.right(3).toUpper();
    if (letters == QLatin1String("WAV"))
        return QStringLiteral("WAVEAUDIO");
    if (letters == QLatin1String("AVI"))
        return QStringLiteral("AVIVIDEO");
    if (letters == QLatin1String("DAT"))
        return QStringLiteral("DAT");
    if (letters == QLatin1String("MID"))
        return QStringLiteral("SEQUENCER");
    return {};
}

} // namespace

QString timeOfDayText(const QTime &time)
{
    // The long format carries seconds; drop its time zone, which would not fit.
    const QString longFormat = QLocale::system().timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    // A quote flips the state before the test, so both quote marks are kept and a 't' between them
    // stays as literal text; only an unquoted 't', the time-zone field, is dropped.
    for (const QChar c : longFormat) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            format += c;
    }
    // Collapses the gap the zone leaves, e.g. "HH:mm:ss t" becomes "HH:mm:ss"; a locale format
    // left empty falls back to 24-hour time with seconds.
    format = format.simplified();
    if (format.isEmpty())
        format = QStringLiteral("HH:mm:ss");
    return QLocale::system().toString(time, format);
}

// The clock reads the real time until setClock replaces it.
Recorder::Recorder(MciDevice &device, RecorderView &view, Dialogs &dialogs, const AppContext &app)
    : m_device(device), m_view(view), m_dialogs(dialogs), m_app(app), m_clock([] { return QTime::currentTime(); })
{}

QString Recorder::defaultRecordingFile() const
{
    // One spelling for both commands: file names are case-sensitive on Linux.
    return m_app.learnerFile(u"Recorder.wav");
}

// Close comes before Open so a file already open is released first; neither result is checked, so
// a failing open just leaves the device not open. FurtherSetting is only ever raised here, never
// put back to 0.
void Recorder::prepare(bool furtherSetting, const QString &file)
{
    if (furtherSetting)
        m_device.FurtherSetting = 1;
    m_device.DeviceType = QStringLiteral("WaveAudio");
    m_device.run(MciDevice::Action::Close);
    m_device.FileName = file;
    m_device.run(MciDevice::Action::Open);
}

void Recorder::PrepareRecorder()
{
    prepare(true, defaultRecordingFile());
}

void Recorder::NewRecording()
{
    // When the learner chose to save and the save failed, the current recording stays open and
    // nothing else changes.
    if (!settleUnsavedTake())
        return;
    prepare(false, defaultRecordingFile());
    m_view.setPositionSliderValue(0);
}

void Recorder::OpenRecording()
{
    const auto chosen = m_dialogs.openFile(kOpenTitle, kOpenFilter);
    // Cancelling the dialog leaves everything as it was, before any question about an unsaved
    // take.
    if (!chosen)
        return;
    if (!settleUnsavedTake())
        return;
    const QString type = deviceTypeForPath(*chosen);
    if (!type.isEmpty())
        m_device.DeviceType = type;
    m_device.run(MciDevice::Action::Close);
    m_device.FileName = *chosen;
    // This is the one open whose failure is shown, because the learner picked the file.
    if (!m_device.run(MciDevice::Action::Open))
        m_dialogs.message(m_device.errorString(), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
}

void Recorder::SaveRecording()
{
    saveWithMessage();
}

void Recorder::SaveRecordingAs()
{
    const auto chosen = m_dialogs.saveFile(kSaveTitle, kSaveFilter, true);
    if (!chosen)
        return;
    const QString before = m_device.FileName;
    m_device.FileName = *chosen;
    // A name the recording could not be saved to is not kept: Ctrl+S goes on
    // saving where the recording lives.
    if (!saveWithMessage())
        m_device.FileName = before;
}

void Recorder::CloseRecording()
{
    if (!settleUnsavedTake())
        return;
    m_device.run(MciDevice::Action::Close);
}

void Recorder::SeekRecording()
{
    // The value is also set as From, so the following Play starts from the slider's point instead
    // of going on from wherever the device was.
    const int value = m_view.positionSliderValue();
    m_device.run(MciDevice::Action::Pause);
    m_device.run(MciDevice::Action::Seek, value);
    m_device.setFrom(value);
    m_device.run(MciDevice::Action::Play);
}

void Recorder::RecorderTick()
{
    const auto length = m_device.Length();
    const auto position = m_device.Position();
    // The slider is only moved while media is open; the elapsed text then falls back to a zero
    // position.
    if (length && position) {
        m_view.setPositionSliderMaximum(*length);
        m_view.setPositionSliderValue(*position);
    }
    m_view.setElapsedText(FormatDuration(secondsOfPosition(position.value_or(0))));
    m_view.setClockText(timeOfDayText(m_clock()));
}

void Recorder::OfferLeftTake()
{
    const auto left = m_device.findLeftTake();
    // Each set-aside folder gets its own message, even when there is no take to offer.
    for (const QString &folder : m_device.setAsideTakes())
        m_dialogs.message(QStringLiteral("上次有一段录音的记录已丢失，无法恢复。\n"
                                         "录音文件原样保留在文件夹“%1”中。")
                              .arg(folder),
                          m_app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
    if (!left)
        return;
    const QString text =
        QStringLiteral("上次的录音还没有保存，程序就关闭了。\n找到这段录音（长 %1）。\n\n是否恢复这段录音？")
            .arg(FormatDuration(secondsOfPosition(left->lengthMs)));
    // Any answer but Yes discards the left take.
    if (m_dialogs.message(text, m_app.AppTitle, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes) {
        m_device.discardLeftTake(*left);
        return;
    }
    // recoverTake needs a device with no unsaved take of its own; in the load sequence this
    // follows PrepareRecorder's fresh open.
    if (!m_device.recoverTake(*left)) {
        m_dialogs.message(m_device.errorString(), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    m_view.setPositionSliderValue(0);
}

bool Recorder::settleUnsavedTake()
{
    // A running take is stopped first so hasUnsavedTake counts it; a stop that fails is reported,
    // and the question still follows.
    if (m_device.mode() == MciDevice::Mode::Recording && !m_device.run(MciDevice::Action::Stop))
        m_dialogs.message(m_device.errorString(), m_app.AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
    if (!m_device.hasUnsavedTake())
        return true;
    // No returns true, so the caller goes on and the take is dropped by its close or open.
    if (m_dialogs.message(kAskSaveText, m_app.AppTitle, MsgButtons::YesNo, MsgIcon::Question) == MsgAnswer::No)
        return true;
    // A failed save returns false, and every caller then stops, so the take stays open.
    return saveWithMessage();
}

bool Recorder::saveWithMessage()
{
    if (m_device.run(MciDevice::Action::Save))
        return true;
    QString text = m_device.errorString();
    // The note about Save As and recovery is added only while the take is still unsaved.
    if (m_device.hasUnsavedTake())
        text += kKeptText;
    m_dialogs.message(text, m_app.AppTitle, MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

} // namespace orvalen
