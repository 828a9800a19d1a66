// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/shadowingpanel.h"

#include "analysis/comparison.h"
#include "analysis/loudness.h"
#include "app/dialogs.h"
#include "learner/microphonechoice.h"
#include "learner/takechoice.h"
#include "learner/takestore.h"
#include "learner/takeverdict.h"
#include "ui/practice/comparisonview.h"
#include "ui/practice/shadowingplayback.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTimer>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
constexpr double kMeterFloorDb = -60.0;

QString lengthText(std::int64_t ms)
{
    return QStringLiteral("%1 秒").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

QPushButton *button(const QString &text, const QString &accessible, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    return b;
}

TakeAudio toPcm(const MonoSignal &signal)
{
    TakeAudio audio;
    audio.sampleRate = signal.sampleRate;
    audio.channels = 1;
    audio.samples.reserve(signal.samples.size());
    for (float s : signal.samples)
        audio.samples.push_back(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f)));
    return audio;
}

} // namespace

struct ShadowingPanel::CompareResult {
    std::shared_ptr<const Comparison> comparison;
    ShadowingSentence sentence;
    QString takePath;
    QString matchedPath;
    QString error;
};

ShadowingPanel::ShadowingPanel(TakeStore *store, ShadowingPlayback *playback, Dialogs &dialogs, QString title,
                               QWidget *parent)
    : QWidget(parent), m_store(store), m_playback(playback), m_dialogs(dialogs), m_title(std::move(title))
{
    setAccessibleName(QStringLiteral("跟读录音"));
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(QStringLiteral("这句的录音"));
    m_list->setHeaderLabels({QStringLiteral("录制时间"), QStringLiteral("长度"), QStringLiteral("星标")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_record = button(QStringLiteral("录音"), QStringLiteral("开始录这句（R）"), this);
    m_playLast = button(QStringLiteral("听上一遍"), QStringLiteral("播放选中的录音，刚录好的那遍会自动选中（T）"), this);
    m_listenRecord = button(QStringLiteral("边听边录"), QStringLiteral("原声播放的同时录下你的跟读（请戴耳机）"), this);
    m_compare = button(QStringLiteral("对比"), QStringLiteral("先放原声，再放录音，音量调成一样，并显示对比（C）"), this);
    m_play = button(QStringLiteral("播放"), QStringLiteral("播放选中的录音"), this);
    m_star = button(QStringLiteral("星标"), QStringLiteral("给选中的录音加上或去掉星标"), this);
    m_delete = button(QStringLiteral("删除"), QStringLiteral("删除选中的录音文件"), this);
    m_meter = new QProgressBar(this);
    m_meter->setRange(0, 100);
    m_meter->setTextVisible(false);
    m_meter->setAccessibleName(QStringLiteral("麦克风音量"));
    m_levelWarning = new QLabel(this);
    m_headphones = new QLabel(QStringLiteral("建议戴耳机"), this);
    m_headphones->setToolTip(QStringLiteral("外放的原声会被麦克风录进去，对比就不准了。"));
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setAccessibleName(QStringLiteral("提示"));
    m_view = new ComparisonView(this);
    m_view->hide();
    m_microphone = new QComboBox(this);
    m_microphone->setAccessibleName(QStringLiteral("录音用的麦克风"));
    m_microphone->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_microphone->setMinimumContentsLength(12);
    auto *microphoneLabel = new QLabel(QStringLiteral("麦克风(&M)："), this);
    microphoneLabel->setBuddy(m_microphone);
    setMicrophones({}, QString());

    // The list's own menu and keys, on the take under the cursor (the
    // selection follows the right click).
    const auto listAction = [this](const QString &text, auto slot) {
        auto *action = new QAction(text, m_list);
        connect(action, &QAction::triggered, this, slot);
        m_list->addAction(action);
        return action;
    };
    m_playAction = listAction(QStringLiteral("播放(&P)"), &ShadowingPanel::playSelectedTake);
    m_starAction = listAction(QStringLiteral("星标(&S)"), &ShadowingPanel::toggleStar);
    m_deleteAction = listAction(QStringLiteral("删除(&D)…"), &ShadowingPanel::deleteSelectedTake);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    auto *separator = new QAction(m_list);
    separator->setSeparator(true);
    m_list->addAction(separator);
    m_openFolderAction = listAction(QStringLiteral("打开录音所在的文件夹(&O)"), &ShadowingPanel::openTakesFolder);
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto *buttons = new QGridLayout;
    buttons->addWidget(m_record, 0, 0);
    buttons->addWidget(m_playLast, 0, 1);
    buttons->addWidget(m_compare, 0, 2);
    buttons->addWidget(m_play, 1, 0);
    buttons->addWidget(m_star, 1, 1);
    buttons->addWidget(m_delete, 1, 2);
    buttons->addWidget(m_listenRecord, 0, 3);
    auto *level = new QHBoxLayout;
    level->addWidget(m_meter, 1);
    level->addWidget(m_levelWarning);
    level->addWidget(m_headphones);
    auto *microphone = new QHBoxLayout;
    microphone->addWidget(microphoneLabel);
    microphone->addWidget(m_microphone, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(microphone);
    layout->addLayout(level);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_message);
    layout->addWidget(m_view, 2);
    m_meter->hide();
    m_headphones->hide();

    connect(m_record, &QPushButton::clicked, this, &ShadowingPanel::toggleRecording);
    connect(m_listenRecord, &QPushButton::clicked, this, &ShadowingPanel::recordWhileListening);
    connect(m_playLast, &QPushButton::clicked, this, &ShadowingPanel::playLastTake);
    connect(m_compare, &QPushButton::clicked, this, &ShadowingPanel::compareTake);
    connect(m_play, &QPushButton::clicked, this, &ShadowingPanel::playSelectedTake);
    connect(m_star, &QPushButton::clicked, this, &ShadowingPanel::toggleStar);
    connect(m_delete, &QPushButton::clicked, this, &ShadowingPanel::deleteSelectedTake);
    connect(m_list, &QTreeWidget::itemActivated, this, &ShadowingPanel::playSelectedTake);
    connect(m_microphone, &QComboBox::activated, this, [this](int index) {
        m_chosenMicrophone = m_microphone->itemData(index).toString();
        Q_EMIT microphoneChosen(m_chosenMicrophone);
    });
    connect(&m_recorder, &TakeRecorder::levelChanged, this, &ShadowingPanel::showLevel);
    connect(&m_recorder, &TakeRecorder::finished, this, [this](const TakeAudio &take) {
        recordingEnded();
        takeRecorded(take);
    });
    connect(&m_recorder, &TakeRecorder::refused, this, [this](const QString &why) {
        recordingEnded();
        showMessage(why);
        takeDone();
    });
    connect(m_view, &ComparisonView::playRequested, this, [this](const QString &path, std::int32_t position) {
        setPlaying(Playing::Take);
        if (path == m_sentence.audioPath)
            m_playback->playModel(position);
        else
            m_playback->playFile(path, position);
    });
    refresh();
}

ShadowingPanel::~ShadowingPanel() = default;

void ShadowingPanel::setSentence(const ShadowingSentence &sentence)
{
    if (m_recorder.isRecording())
        stopRecordingByHand(); // the learner moved on: the model under it stops too
    m_sentence = sentence;
    m_view->hide();
    showMessage(QString());
    refresh();
}

void ShadowingPanel::setMicrophones(const SoundSources &sources, const QString &chosen)
{
    m_sources = sources;
    m_chosenMicrophone = chosen;
    const QSignalBlocker quiet(m_microphone);
    m_microphone->clear();
    for (const MicrophoneEntry &entry : microphoneEntries(sources, chosen)) {
        m_microphone->addItem(entry.label, entry.name);
        if (entry.name == chosen)
            m_microphone->setCurrentIndex(m_microphone->count() - 1);
    }
}

QString ShadowingPanel::message() const
{
    return m_message->text();
}

void ShadowingPanel::showMessage(const QString &text)
{
    m_message->setText(text);
}

QList<TakeInfo> ShadowingPanel::currentTakes() const
{
    return m_sentence.course.isEmpty() ? QList<TakeInfo>{} : m_store->takes(m_sentence.key());
}

void ShadowingPanel::refresh(std::int64_t justKept)
{
    const QList<TakeInfo> takes = currentTakes();
    const std::int64_t selected = takeToSelect(takes, selectedTakeId(), justKept);
    m_list->clear();
    const QLocale locale;
    for (const TakeInfo &take : takes) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, locale.toString(take.created.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             + (take.missing ? QStringLiteral("（文件不见了）") : QString()));
        item->setText(1, lengthText(take.lengthMs));
        item->setText(2, take.starred ? QStringLiteral("★") : QString());
        item->setData(0, kIdRole, qint64(take.id));
        item->setData(0, kPathRole, take.missing ? QString() : take.path);
        if (take.missing)
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        if (take.id == selected)
            m_list->setCurrentItem(item);
    }
    const bool any = !takes.isEmpty();
    m_record->setEnabled(!m_sentence.audioPath.isEmpty());
    m_listenRecord->setEnabled(!m_sentence.audioPath.isEmpty() && !m_recorder.isRecording());
    m_playLast->setEnabled(any);
    m_compare->setEnabled(any);
    m_play->setEnabled(any);
    m_star->setEnabled(any);
    m_delete->setEnabled(any);
    for (QAction *action : {m_playAction, m_starAction, m_deleteAction})
        action->setEnabled(any);
}

std::int64_t ShadowingPanel::selectedTakeId() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    return item ? item->data(0, kIdRole).toLongLong() : 0;
}

void ShadowingPanel::toggleRecording()
{
    if (m_recorder.isRecording())
        stopRecordingByHand();
    else
        startRecording(false);
}

void ShadowingPanel::recordWhileListening()
{
    if (m_recorder.isRecording())
        stopRecordingByHand();
    else
        startRecording(true);
}

void ShadowingPanel::stopRecordingByHand()
{
    m_stoppingByHand = true; // the recorder's end comes inside stop()
    m_recorder.stop();
    m_stoppingByHand = false;
}

void ShadowingPanel::setPlaying(Playing playing)
{
    const bool modelWasUnderTake = m_playing == Playing::ModelUnderTake;
    m_playing = playing;
    if (modelWasUnderTake && playing != Playing::ModelUnderTake && m_underModel.modelEnded())
        settle();
}

void ShadowingPanel::takeDone()
{
    if (m_underModel.takeDone())
        settle();
}

void ShadowingPanel::settle()
{
    // Never from inside a call of the host's: it may start a comparison.
    // A take started meanwhile is not the one settled.
    const int take = m_takeCount;
    QTimer::singleShot(0, this, [this, take] {
        if (take == m_takeCount)
            Q_EMIT takeSettled();
    });
}

void ShadowingPanel::stopPlaying()
{
    if (m_playing == Playing::Nothing)
        return;
    m_playback->stopPlayback();
    setPlaying(Playing::Nothing);
}

void ShadowingPanel::startRecording(bool whileListening)
{
    if (m_sentence.audioPath.isEmpty())
        return;
    m_playback->stopPlayback();
    setPlaying(Playing::Nothing);
    ++m_takeCount;
    m_recordingFor = m_sentence;
    QString error;
    const double modelSeconds = double(m_sentence.end - m_sentence.start) / 100.0;
    if (!m_recorder.start(microphoneToUse(m_chosenMicrophone, m_sources),
                          TakeRecorder::maxSeconds(modelSeconds, m_limit), true, &error)) {
        showMessage(error);
        return;
    }
    m_record->setText(QStringLiteral("停止"));
    m_record->setAccessibleName(QStringLiteral("停止录音（R）"));
    m_listenRecord->setEnabled(false);
    m_meter->setValue(0);
    m_meter->show();
    // Only while the model plays can it leak from the speakers into the take.
    m_headphones->setVisible(whileListening);
    m_listening = whileListening;
    m_recordingFrom = std::chrono::steady_clock::now();
    m_underModel.start(whileListening);
    if (whileListening) {
        m_playing = Playing::ModelUnderTake;
        m_playback->playModel(m_sentence.start);
        showMessage(QStringLiteral("原声开始播放，跟着说……"));
    } else {
        showMessage(QStringLiteral("正在录音……说完停一下会自动结束。"));
    }
    Q_EMIT recordingChanged(true);
}

void ShadowingPanel::takeRecorded(TakeAudio take)
{
    // The learner follows what they hear, which comes out of the device
    // later than it was asked for: the take's start before that is cut.
    double trimSeconds = 0.0;
    if (const auto heard = m_playback->modelHeardFrom(); m_listening && heard && *heard > m_recordingFrom)
        trimSeconds = std::chrono::duration<double>(*heard - m_recordingFrom).count();
    const auto lead = std::min(take.samples.size(), std::size_t(std::lround(trimSeconds * take.sampleRate)) *
                                                        std::size_t(take.channels));
    take.samples.erase(take.samples.begin(), take.samples.begin() + std::ptrdiff_t(lead));
    if (take.frames() < std::int64_t(TakeRecorder::kMinTakeSeconds * take.sampleRate)) {
        showMessage(refusalMessage(TakeRefusal::TooShort));
        takeDone();
        return;
    }
    // The sentence it was recorded for, even when the learner (or a drill)
    // has moved on while it ended.
    saveTakeOf(take, m_recordingFor);
}

void ShadowingPanel::recordingEnded()
{
    m_record->setText(QStringLiteral("录音"));
    m_record->setAccessibleName(QStringLiteral("开始录这句（R）"));
    m_listenRecord->setEnabled(true);
    m_meter->hide();
    m_headphones->hide();
    m_levelWarning->clear();
    // A take that stopped by itself lets the model play to its end; a stop
    // by hand stops both.
    if (m_underModel.recordingEnded(m_stoppingByHand)) {
        m_playback->stopPlayback();
        m_playing = Playing::Nothing;
    }
    showMessage(QString());
    Q_EMIT recordingChanged(false);
}

void ShadowingPanel::showLevel(double peakDb, double rmsDb, bool clipping, bool tooQuiet)
{
    Q_UNUSED(peakDb);
    m_meter->setValue(int(std::lround(std::clamp((rmsDb - kMeterFloorDb) / -kMeterFloorDb, 0.0, 1.0) * 100.0)));
    m_levelWarning->setText(clipping   ? QStringLiteral("太响了，离麦克风远一点")
                            : tooQuiet ? QStringLiteral("声音太小，靠近麦克风")
                                       : QString());
}

void ShadowingPanel::saveTake(const TakeAudio &take)
{
    saveTakeOf(take, m_sentence);
}

void ShadowingPanel::saveTakeOf(const TakeAudio &take, const ShadowingSentence &sentence)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString path = m_store->newTakePath(sentence.key(), now);
    auto *watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [=, this]() {
        watcher->deleteLater();
        const QString error = watcher->result();
        if (!error.isEmpty()) {
            showMessage(error);
            takeDone();
            return;
        }
        QString dbError;
        const auto kept = m_store->add(sentence.key(), sentence.row, path, take.lengthMs(), now, &dbError);
        if (!kept) {
            QFile::remove(path); // a file no list shows would be lost from sight
            showMessage(dbError);
            takeDone();
            return;
        }
        if (sentence.key() == m_sentence.key())
            refresh(kept->id);
        Q_EMIT takesChanged();
        takeDone();
    });
    // Whether it holds speech is found on the worker too: a take of silence
    // is never written.
    watcher->setFuture(QtConcurrent::run([path, take]() {
        if (!takeHasSpeech(take))
            return refusalMessage(TakeRefusal::NoSpeech);
        QString error;
        return writeTakeFile(path, take, &error) ? QString() : error;
    }));
}

std::optional<TakeInfo> ShadowingPanel::playableTake(const QString &noneText)
{
    const auto take = takeInHand(currentTakes(), selectedTakeId());
    if (!take) {
        showMessage(noneText);
        return std::nullopt;
    }
    if (take->missing) {
        // The list shows it greyed: say the same of it here.
        showMessage(QStringLiteral("这遍录音的文件不见了，无法播放。"));
        return std::nullopt;
    }
    return take;
}

void ShadowingPanel::playLastTake()
{
    if (const auto take = playableTake(QStringLiteral("这句还没有录音。"))) {
        setPlaying(Playing::Take);
        m_playback->playFile(take->path, 0);
    }
}

void ShadowingPanel::playSelectedTake()
{
    playLastTake(); // the button, the menu and T act on the same take
}

void ShadowingPanel::toggleStar()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    QString error;
    if (!m_store->setStarred(selectedTakeId(), item->text(2).isEmpty(), &error))
        showMessage(error);
    refresh();
    Q_EMIT takesChanged();
}

void ShadowingPanel::deleteSelectedTake()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    const std::int64_t id = selectedTakeId();
    if (!item || id == 0)
        return;
    const QString question = QStringLiteral("删除 %1 录的这遍录音（%2）？录音文件也会删掉。")
                                 .arg(item->text(0), item->text(1));
    if (m_dialogs.message(question, m_title, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    // What plays may be this take; a comparison under way ends with it.
    const bool comparing = m_playing == Playing::Model || m_playing == Playing::MatchedTake;
    if (comparing || m_playing == Playing::Take) {
        m_playback->stopPlayback();
        setPlaying(Playing::Nothing);
    }
    if (comparing)
        Q_EMIT compareEnded();
    QString error;
    if (!m_store->remove(id, &error))
        showMessage(error);
    refresh();
    Q_EMIT takesChanged();
}

void ShadowingPanel::openTakesFolder()
{
    // Made on the first take; before that there is nothing to show.
    QDir().mkpath(m_store->folder());
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_store->folder()));
}

void ShadowingPanel::compareTake()
{
    const auto take = playableTake(QStringLiteral("这句还没有可以对比的录音。"));
    if (!take) {
        // After this call returns, as a comparison that ran would end.
        QMetaObject::invokeMethod(this, &ShadowingPanel::compareEnded, Qt::QueuedConnection);
        return;
    }
    const QString takePath = take->path;
    const ShadowingSentence sentence = m_sentence;
    const QString matchedPath = m_scratch.filePath(QStringLiteral("matched-%1.wav").arg(QDateTime::currentMSecsSinceEpoch()));
    showMessage(QStringLiteral("正在分析……"));
    m_compare->setEnabled(false);
    auto *watcher = new QFutureWatcher<CompareResult>(this);
    connect(watcher, &QFutureWatcher<CompareResult>::finished, this, [this, watcher]() {
        watcher->deleteLater();
        m_compare->setEnabled(true);
        compareFinished(watcher->result());
    });
    // Decoding, analysis and the level-matched copy all happen on a worker;
    // the copy is the take with the gain applied, so any player plays it
    // at the model's loudness.
    watcher->setFuture(QtConcurrent::run([sentence, takePath, matchedPath]() {
        CompareResult result;
        result.sentence = sentence;
        result.takePath = takePath;
        auto model = decodeMono(sentence.audioPath, sentence.start, sentence.end, &result.error);
        auto take = model ? decodeMono(takePath, 0, -1, &result.error) : std::nullopt;
        if (!model || !take)
            return result;
        auto comparison = std::make_shared<Comparison>(compareSignals(std::move(*model), std::move(*take)));
        MonoSignal matched = comparison->take;
        applyGainDb(matched, comparison->gainDb);
        if (writeTakeFile(matchedPath, toPcm(matched), &result.error))
            result.matchedPath = matchedPath;
        result.comparison = std::move(comparison);
        return result;
    }));
}

void ShadowingPanel::compareFinished(const CompareResult &result)
{
    if (result.sentence.key() != m_sentence.key()) {
        Q_EMIT compareEnded(); // the learner moved on
        return;
    }
    if (!result.comparison) {
        showMessage(QStringLiteral("无法对比：%1").arg(result.error));
        Q_EMIT compareEnded();
        return;
    }
    m_view->setComparison(result.comparison, result.sentence.audioPath, result.sentence.start, result.takePath);
    m_view->show();
    showMessage(result.matchedPath.isEmpty()
                    ? result.error
                    : QStringLiteral("先放原声，再放你的录音（音量已调 %1 dB）。")
                          .arg(QString::number(result.comparison->gainDb, 'f', 1)));
    Q_EMIT comparisonShown();
    m_matchedPath = result.matchedPath.isEmpty() ? result.takePath : result.matchedPath;
    setPlaying(Playing::Model);
    m_playback->playModel(m_sentence.start);
}

void ShadowingPanel::playbackFinished()
{
    if (m_playing == Playing::Model) {
        m_playing = Playing::MatchedTake;
        m_playback->playFile(m_matchedPath, 0);
        return;
    }
    const bool compared = m_playing == Playing::MatchedTake;
    setPlaying(Playing::Nothing);
    if (compared)
        Q_EMIT compareEnded();
}

} // namespace orvalen
