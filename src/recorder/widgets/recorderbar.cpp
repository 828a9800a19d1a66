// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/widgets/recorderbar.h"

#include "recorder/mcidevice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

namespace orvalen {

namespace {

struct ButtonLook {
    const char *icon;
    QStyle::StandardPixmap fallback;
    const char *tip;
    const char *command;
};

// 1980 × 300 twips.
constexpr QSize kBarSize(132, 20);

QIcon iconFor(const ButtonLook &look, const QStyle *style)
{
    // Our drawings need Qt's SVG plugin; without it the style's own media
    // pictures stand in (the style has no record picture: a red dot is drawn).
    // An icon that cannot be read is null. Asking the image reader which
    // formats it knows would load every image plugin on the way to the
    // first window.
    const QIcon drawing(QStringLiteral(":/icons/recorder/%1.svg").arg(QLatin1String(look.icon)));
    if (!drawing.isNull())
        return drawing;
    if (look.fallback != QStyle::SP_CustomBase)
        return style->standardIcon(look.fallback);
    QPixmap dot(16, 16);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(212, 42, 42));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(dot);
}

} // namespace

RecorderBar::RecorderBar(MciDevice &device, Dialogs &dialogs, QString caption, QWidget *parent)
    : QWidget(parent), m_device(device), m_dialogs(dialogs), m_caption(std::move(caption))
{
    static const std::array<ButtonLook, ButtonCount> looks{{
        {"tostart", QStyle::SP_MediaSkipBackward, "回到开头", "prev"},
        {"play", QStyle::SP_MediaPlay, "播放", "play"},
        {"pause", QStyle::SP_MediaPause, "暂停", "pause"},
        {"stop", QStyle::SP_MediaStop, "停止", "stop"},
        {"record", QStyle::SP_CustomBase, "录音", "record"},
    }};
    setToolTip(QStringLiteral("录音控制"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setIcon(iconFor(looks[i], style()));
        b->setIconSize(QSize(14, 14));
        b->setToolTip(QString::fromUtf8(looks[i].tip));
        b->setAccessibleName(QString::fromUtf8(looks[i].tip));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::TabFocus); // reached with Tab, pressed with Space
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        const QString command = QString::fromLatin1(looks[i].command);
        connect(b, &QToolButton::clicked, this, [this, command] { run(command); });
        layout->addWidget(b);
        m_buttons[i] = b;
    }
    m_buttons[Record]->setCheckable(true);
    connect(&m_device, &MciDevice::statusChanged, this, &RecorderBar::refresh);
    connect(&m_device, &MciDevice::failed, this, &RecorderBar::tell);
    refresh();
}

QSize RecorderBar::sizeHint() const
{
    return kBarSize;
}

void RecorderBar::refresh()
{
    using Mode = MciDevice::Mode;
    const Mode m = m_device.mode();
    const bool open = m_device.isOpen();
    const bool hasSound = open && m_device.Length().value_or(0) > 0;
    m_buttons[ToStart]->setEnabled(hasSound && m != Mode::Recording);
    m_buttons[Play]->setEnabled(hasSound && m != Mode::Playing && m != Mode::Recording);
    m_buttons[Pause]->setEnabled(m == Mode::Playing);
    m_buttons[Stop]->setEnabled(m == Mode::Playing || m == Mode::Paused || m == Mode::Recording);
    // Stays lit while recording, pressed in, so the learner sees it is on.
    m_buttons[Record]->setEnabled(m_device.canRecord());
    m_buttons[Record]->setChecked(m == Mode::Recording);
}

void RecorderBar::run(const QString &command)
{
    if (!m_device.setCommand(command))
        tell(m_device.errorString());
    refresh();
}

void RecorderBar::tell(const QString &message)
{
    m_dialogs.message(message, m_caption, MsgButtons::Ok, MsgIcon::Exclamation);
}

} // namespace orvalen
