// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "ui/practice/shadowingpanel.h"

#include "app/dialogs.h"
#include "takes/takesession.h"
#include "ui/practice/comparisonview.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvalen {

namespace {

// Shows a take session's state and sends the learner's actions back to it. The buttons, the list's
// activation and the context menu call TakeSession directly. The session pushes its state in
// through the private TakeSessionView methods, after the constructor registers the panel with
// setView. Each list row keeps its take's id under kIdRole, and picking a row tells the session
// which take is in hand, except while showTakes refills the list. Deleting a take asks first
// through the dialogs, and the destructor unregisters the panel only if the session still exists.
constexpr int kIdRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;
// Levels at or below this many decibels show as an empty meter, and 0 dB fills it.
constexpr double kMeterFloorDb = -60.0;

// One decimal of seconds, so 1234 ms reads "1.2 秒".
QString lengthText(std::int64_t ms)
{
    return QStringLiteral("%1 秒").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

// The accessible name and the tooltip share one text, so a screen reader hears the same key hint
// that a mouse user sees.
QPushButton *button(const QString &text, const QString &accessible, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(accessible);
    b->setToolTip(accessible);
    return b;
}

} // namespace

// setView is called last, so that if the session pushes its state at once, every widget the show
// methods touch already exists.
ShadowingPanel::ShadowingPanel(TakeSession &session, Dialogs &dialogs, QString title, QWidget *parent)
    : QWidget(parent), m_session(session), m_sessionAlive(&session), m_dialogs(dialogs), m_title(std::move(title))
{
    setAccessibleName(QStringLiteral("跟读录音"));
    m_list = new QTreeWidget(this);
    m_list->setAccessibleName(QStringLiteral("这句的录音"));
    m_list->setHeaderLabels({QStringLiteral("录制时间"), QStringLiteral("长度"), QStringLiteral("星标")});
    m_list->setRootIsDecorated(false);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_record = button(QStringLiteral("录音"), QStringLiteral("开始录这句（R）"), this);
    m_playLast =
        button(QStringLiteral("听上一遍"), QStringLiteral("播放选中的录音，刚录好的那遍会自动选中（T）"), this);
    m_listenRecord = button(QStringLiteral("边听边录"), QStringLiteral("原声播放的同时录下你的跟读（请戴耳机）"), this);
    m_compare =
        button(QStringLiteral("对比"), QStringLiteral("先放原声，再放录音，音量调成一样，并显示对比（C）"), this);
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

    // The list's own menu and keys, on the take under the cursor (the
    // selection follows the right click).
    const auto listAction = [this](const QString &text, auto slot) {
        // The actions are parented to the list and added to it, which with ActionsContextMenu
        // makes them the list's right-click menu.
        auto *action = new QAction(text, m_list);
        connect(action, &QAction::triggered, this, slot);
        m_list->addAction(action);
        return action;
    };
    m_playAction = listAction(QStringLiteral("播放(&P)"), [this] { m_session.playTake(); });
    m_starAction = listAction(QStringLiteral("星标(&S)"), [this] { m_session.toggleStar(); });
    m_deleteAction = listAction(QStringLiteral("删除(&D)…"), &ShadowingPanel::deleteSelectedTake);
    m_deleteAction->setShortcut(QKeySequence::Delete);
    // With WidgetShortcut, Delete acts only while the take list has focus, so it never deletes a
    // take while the learner types elsewhere.
    m_deleteAction->setShortcutContext(Qt::WidgetShortcut);
    // The separator sets the folder item apart from the actions on the selected take.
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
    // Both stay hidden until showRecording reports a recording. The headphone hint appears only
    // for a take made while the model plays.
    m_meter->hide();
    m_headphones->hide();

    // The buttons, the list's activation and every key act on the take in
    // hand, which is the session's selected one.
    connect(m_record, &QPushButton::clicked, &m_session, &TakeSession::toggleRecording);
    connect(m_listenRecord, &QPushButton::clicked, &m_session, &TakeSession::recordWhileListening);
    connect(m_playLast, &QPushButton::clicked, &m_session, &TakeSession::playTake);
    connect(m_compare, &QPushButton::clicked, &m_session, &TakeSession::compareTake);
    connect(m_play, &QPushButton::clicked, &m_session, &TakeSession::playTake);
    connect(m_star, &QPushButton::clicked, &m_session, &TakeSession::toggleStar);
    connect(m_delete, &QPushButton::clicked, this, &ShadowingPanel::deleteSelectedTake);
    connect(m_list, &QTreeWidget::itemActivated, &m_session, &TakeSession::playTake);
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // A null item, as when the last row goes away outside a refill, selects id 0, which means
        // no take.
        if (!m_filling)
            m_session.select(item ? item->data(0, kIdRole).toLongLong() : 0);
    });
    // activated fires only on the learner's own choice, not when showMicrophones refills the box.
    // The item data is the device name stored there.
    connect(m_microphone, &QComboBox::activated, this,
            [this](int index) { m_session.chooseMicrophone(m_microphone->itemData(index).toString()); });
    connect(m_view, &ComparisonView::playRequested, &m_session, &TakeSession::playFrom);
    m_session.setView(this);
}

// If the session was destroyed first, the QPointer is null and the dangling reference is left
// alone.
ShadowingPanel::~ShadowingPanel()
{
    if (m_sessionAlive)
        m_session.setView(nullptr);
}

void ShadowingPanel::showMicrophones(const QList<MicrophoneEntry> &entries, const QString &chosen)
{
    // Signals are blocked so that rebuilding the box never looks like a choice. The entry named by
    // chosen is made current as it is added.
    const QSignalBlocker quiet(m_microphone);
    m_microphone->clear();
    for (const MicrophoneEntry &entry : entries) {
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

void ShadowingPanel::showTakes(const QList<TakeInfo> &takes, std::int64_t selected, bool hasAudio)
{
    // Set before clear(), because clearing the list and setCurrentItem both emit
    // currentItemChanged. Without the flag, those signals would go back to the session as a new
    // selection while the list mirrors the session's own.
    m_filling = true;
    m_list->clear();
    const QLocale locale;
    for (const TakeInfo &take : takes) {
        auto *item = new QTreeWidgetItem(m_list);
        item->setText(0, locale.toString(take.created.toLocalTime(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             + (take.missing ? QStringLiteral("（文件不见了）") : QString()));
        item->setText(1, lengthText(take.lengthMs));
        item->setText(2, take.starred ? QStringLiteral("★") : QString());
        item->setData(0, kIdRole, qint64(take.id));
        // A take whose file is missing gets an empty path, and its date column is drawn with the
        // disabled text colour.
        item->setData(0, kPathRole, take.missing ? QString() : take.path);
        if (take.missing)
            item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
        // If no take has the id selected, no row is current after the refill.
        if (take.id == selected)
            m_list->setCurrentItem(item);
    }
    m_filling = false;
    const bool any = !takes.isEmpty();
    m_hasTakes = any;
    // Recording needs the sentence's audio. Listen-and-record also waits until the current
    // recording ends, and every action on a take needs at least one take.
    m_record->setEnabled(hasAudio);
    m_listenRecord->setEnabled(hasAudio && !m_session.isRecording());
    m_playLast->setEnabled(any);
    m_compare->setEnabled(any);
    m_play->setEnabled(any);
    m_star->setEnabled(any);
    m_delete->setEnabled(any);
    // The menu actions follow the same rule. The open-folder action stays enabled, since
    // openTakesFolder creates the folder when needed.
    for (QAction *action : {m_playAction, m_starAction, m_deleteAction})
        action->setEnabled(any);
}

void ShadowingPanel::showRecording(bool recording, bool whileListening)
{
    m_record->setText(recording ? QStringLiteral("停止") : QStringLiteral("录音"));
    m_record->setAccessibleName(recording ? QStringLiteral("停止录音（R）") : QStringLiteral("开始录这句（R）"));
    m_listenRecord->setEnabled(!recording);
    // Reset so that a new recording does not start by showing the last level.
    m_meter->setValue(0);
    m_meter->setVisible(recording);
    // Only while the model plays can it leak from the speakers into the take.
    m_headphones->setVisible(recording && whileListening);
    if (!recording)
        m_levelWarning->clear();
}

void ShadowingPanel::showLevel(double rmsDb, bool clipping, bool tooQuiet)
{
    // Maps decibels linearly onto 0..100 above the floor. For example, -15 dB gives (-15 + 60) /
    // 60 = 0.75, shown as 75. Anything below -60 shows 0, and anything above 0 dB shows 100.
    m_meter->setValue(int(std::lround(std::clamp((rmsDb - kMeterFloorDb) / -kMeterFloorDb, 0.0, 1.0) * 100.0)));
    // Clipping wins when both flags are set, and with neither flag the warning is cleared.
    m_levelWarning->setText(clipping   ? QStringLiteral("太响了，离麦克风远一点")
                            : tooQuiet ? QStringLiteral("声音太小，靠近麦克风")
                                       : QString());
}

void ShadowingPanel::showAnalysing(bool analysing)
{
    // Compare stays off during analysis and comes back only if the list has takes, which showTakes
    // records in m_hasTakes.
    m_compare->setEnabled(!analysing && m_hasTakes);
}

void ShadowingPanel::showComparison(const std::shared_ptr<const Comparison> &comparison,
                                    const ShadowingSentence &sentence, const QString &takePath)
{
    // A null comparison only hides the view.
    if (!comparison) {
        m_view->hide();
        return;
    }
    // The model side is passed as the sentence's audio file and its start position, and the take
    // side as the take file's path.
    m_view->setComparison(comparison, sentence.audioPath, sentence.start, takePath);
    m_view->show();
}

void ShadowingPanel::deleteSelectedTake()
{
    const QTreeWidgetItem *item = m_list->currentItem();
    // Id 0 means no take, the same value the selection handler sends for an empty selection.
    const std::int64_t id = item ? item->data(0, kIdRole).toLongLong() : 0;
    if (id == 0)
        return;
    const QString question =
        QStringLiteral("删除 %1 录的这遍录音（%2）？录音文件也会删掉。").arg(item->text(0), item->text(1));
    // Any answer other than Yes keeps the take.
    if (m_dialogs.message(question, m_title, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    m_session.deleteTake(id);
}

void ShadowingPanel::openTakesFolder()
{
    // Made on the first take; before that there is nothing to show.
    QDir().mkpath(m_session.takesFolder());
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_session.takesFolder()));
}

} // namespace orvalen
