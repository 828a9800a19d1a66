// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/trainer.h"

#include "app/startuptrace.h"
#include "main/practicelauncher.h"
#include "main/windowviews.h"
#include "player/engine/audioplayer.h"
#include "player/sentenceplayer.h"
#include "recorder/mcidevice.h"
#include "recorder/recorder.h"
#include "recorder/widgets/recorderbar.h"
#include "recorder/widgets/slowworkprogress.h"
#include "ui/afterfirstpaint.h"
#include "ui/frmtrue.h"
#include "ui/look.h"
#include "ui/picturebutton.h"
#include "ui/qtdialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QTreeView>

namespace orvalen {

Trainer::Trainer(AppContext &app, Dialogs &dialogs, SettingsStore settings, std::unique_ptr<AudioPlayer> component,
                 std::unique_ptr<MciDevice> device)
    : m_dialogs(dialogs), m_window(std::make_unique<frmTrue>(app, dialogs, std::move(settings))),
      m_component(component ? std::move(component) : std::make_unique<AudioPlayer>()),
      m_playerView(std::make_unique<FrmTruePlayerView>(*m_window)),
      m_player(std::make_unique<SentencePlayer>(*m_component, m_window->sentenceList(), m_window->materialDb(), app,
                                                dialogs, *m_playerView)),
      m_practice(std::make_unique<PracticeLauncher>(app, dialogs, *m_component)),
      m_device(device ? std::move(device) : std::make_unique<MciDevice>()),
      m_recorderView(std::make_unique<FrmTrueRecorderView>(*m_window)),
      m_recorder(std::make_unique<Recorder>(*m_device, *m_recorderView, dialogs, app))
{
    // The boxes of the load sequence (a recovered take) and of start (no
    // sound output) already belong to the window, as every later one does.
    if (auto *boxes = dynamic_cast<QtDialogs *>(&dialogs))
        boxes->setParentWidget(m_window.get());
    m_window->setRecorderBar(new RecorderBar(*m_device, dialogs, app.AppTitle));
    // Rendering, merging and saving run on a worker, the window saying so.
    m_device->setSlowWork(slowWorkShownOver(m_window.get()));
    connectPlayer();
    connectRecorder();
}

Trainer::~Trainer()
{
    m_timer1.stop();
    // The bar lives in the window and points at the device: the window first.
    m_window.reset();
}

void Trainer::connectPlayer()
{
    frmTrue &w = *m_window;
    SentencePlayer &p = *m_player;

    // The player follows the component's two notifications itself: a second
    // connection here would run every handler twice, and a notebook row
    // ended twice skips the row after it.

    const frmTrueMenu &m = w.menu();
    QObject::connect(m.mnu900, &QAction::triggered, &w, [&p] { p.chooseCourse900(); });
    QObject::connect(m.mnu365, &QAction::triggered, &w, [&p] { p.chooseCourse365(); });
    QObject::connect(m.mnuBook, &QAction::triggered, &w, [&p] { p.chooseNotebook(); });
    QObject::connect(m.mnuSetup, &QAction::triggered, &w, [&p] { p.openOnDemandPage(); });
    QObject::connect(m.mnuPractice, &QAction::triggered, &w, [this] { m_practice->open(); });

    for (int i = 0; i < int(w.ui.Image2.size()); ++i)
        if (const std::optional<Transport> action = transportOfImage2(i))
            QObject::connect(w.ui.Image2[std::size_t(i)], &PictureButton::clicked, &w,
                             [&p, action] { p.transport(*action); });
    // Click and Scroll: user actions only, so the player's own writes to the
    // slider never come back here.
    QObject::connect(w.ui.Slider2, &QSlider::actionTriggered, &w, [&p](int) { p.goToSliderSentence(); });
    QObject::connect(&w, &frmTrue::Label2DoubleClick, &w, [&p] { p.askStartSentence(); });
    QObject::connect(w.ui.IsDisEng, &QCheckBox::clicked, &w, [&p] { p.textChoiceChanged(); });
    QObject::connect(w.ui.IsDisChn, &QCheckBox::clicked, &w, [&p] { p.textChoiceChanged(); });

    QObject::connect(w.ui.Combo1, &QComboBox::activated, &w, [&p](int) { p.onDemandMaterialChosen(); });
    QObject::connect(w.ui.ListView1, &QTreeView::clicked, &w,
                     [&p](const QModelIndex &index) { p.playOnDemandRow(index.row() + 1); });

    // A sound output lost in the middle of a sentence is told once; the next
    // Play connects afresh. Shown after the component's notification returns.
    QObject::connect(m_component.get(), &AudioComponent::OutputLost, &w, [this](const QString &) {
        QTimer::singleShot(0, m_window.get(), [this] {
            m_dialogs.message(QStringLiteral("声音输出设备断开了，播放已停止。请检查声音设备，再按播放键继续。"),
                              m_window->app().AppTitle, MsgButtons::Ok, MsgIcon::Exclamation);
        });
    });

    w.hooks.Image1Click = [&p](int index) {
        if (const std::optional<OnDemandAction> action = onDemandActionOfImage1(index))
            p.onDemand(*action);
    };
    w.hooks.ApplySettings = [&p](const SavedSettings &saved) { p.load(saved); };
    w.hooks.CollectSettings = [&p] { return p.closing(); };
}

void Trainer::connectRecorder()
{
    frmTrue &w = *m_window;
    Recorder &r = *m_recorder;

    const frmTrueMenu &m = w.menu();
    QObject::connect(m.mnuNewRec, &QAction::triggered, &w, [&r] { r.NewRecording(); });
    QObject::connect(m.mnuOpenRec, &QAction::triggered, &w, [&r] { r.OpenRecording(); });
    QObject::connect(m.mnuSaveRec, &QAction::triggered, &w, [&r] { r.SaveRecording(); });
    QObject::connect(m.mnuSaveRecAs, &QAction::triggered, &w, [&r] { r.SaveRecordingAs(); });
    QObject::connect(m.mnuCloseRec, &QAction::triggered, &w, [&r] { r.CloseRecording(); });
    QObject::connect(w.ui.sl, &QSlider::actionTriggered, &w, [&r](int) { r.SeekRecording(); });

    w.hooks.PrepareRecorder = [&r] {
        r.PrepareRecorder();
        r.OfferLeftTake();
    };
    w.hooks.CloseRecorder = [&r] { r.CloseRecording(); };

    m_timer1.setInterval(1000);
    QObject::connect(&m_timer1, &QTimer::timeout, &w, [&r] { r.RecorderTick(); });
}

void Trainer::start()
{
    m_window->load();
    startupCheckpoint("window loaded");
    m_timer1.start();
    centreOnScreen(m_window.get());
    m_window->show();
    startupCheckpoint("window shown");
    // What the first picture does not need waits until it is on the screen.
    // The course files' index readers would take the processor from the
    // window on a machine with two cores; a course cannot be chosen before
    // the window is seen, so choosing one still does not wait for them. The
    // sound server is asked on a worker thread from the start; its answer
    // is waited for only here.
    runAfterFirstPaint(m_window.get(), [this] {
        startupCheckpoint("window painted");
        AudioPlayer::prefetch(m_window->app().file(u"source/900.sec"));
        AudioPlayer::prefetch(m_window->app().file(u"source/365.sec"));
        if (m_component->usesSilentClock())
            m_dialogs.message(QStringLiteral("没有找到声音输出设备，句子将无声播放。"), m_window->app().AppTitle,
                              MsgButtons::Ok, MsgIcon::Information);
        m_practice->startUp();
        startupCheckpoint("start-up finished");
    });
}

} // namespace orvalen
