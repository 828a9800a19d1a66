// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "main/windowviews.h"

#include "ui/frmtrue.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QTreeView>

#include <iterator>

namespace orvalen {

std::optional<Transport> transportOfImage2(int index)
{
    // Image2(0) to Image2(7), left to right on the button bar.
    static constexpr Transport kButtons[] = {Transport::Play,     Transport::Pause, Transport::Stop, Transport::Next,
                                             Transport::Previous, Transport::First, Transport::Mark, Transport::Unmark};
    if (index < 0 || index >= int(std::size(kButtons)))
        return std::nullopt;
    return kButtons[index];
}

std::optional<OnDemandAction> onDemandActionOfImage1(int index)
{
    static constexpr OnDemandAction kButtons[] = {OnDemandAction::Play, OnDemandAction::Close, OnDemandAction::Back};
    if (index < 0 || index >= int(std::size(kButtons)))
        return std::nullopt;
    return kButtons[index];
}

// The slider handlers listen to user actions only, so program writes here
// never run them; the blocker keeps any other listener quiet too.
static void writeSlider(QSlider *slider, void (QSlider::*setter)(int), int value)
{
    const QSignalBlocker quiet(slider);
    (slider->*setter)(value);
}

void FrmTruePlayerView::setSliderMinimum(int value)
{
    writeSlider(m_window.ui.Slider2, &QSlider::setMinimum, value);
}

void FrmTruePlayerView::setSliderMaximum(int value)
{
    writeSlider(m_window.ui.Slider2, &QSlider::setMaximum, value);
}

void FrmTruePlayerView::setSliderValue(int value)
{
    writeSlider(m_window.ui.Slider2, &QSlider::setValue, value);
}

int FrmTruePlayerView::sliderValue() const
{
    // During a drag or a click the new place is in sliderPosition before it
    // reaches value.
    return m_window.ui.Slider2->sliderPosition();
}

void FrmTruePlayerView::setSentenceText(const QString &text)
{
    m_window.setText2(text);
}

void FrmTruePlayerView::setPlayCaption(const QString &caption)
{
    m_window.ui.Label2->setText(caption);
}

bool FrmTruePlayerView::showEnglish() const
{
    return m_window.ui.IsDisEng->isChecked();
}

bool FrmTruePlayerView::showChinese() const
{
    return m_window.ui.IsDisChn->isChecked();
}

void FrmTruePlayerView::setListBusy(bool busy)
{
    m_listBusy = busy;
    // The rows are drawn on the viewport: the pointer must be set there.
    QWidget *rows = m_window.ui.ListView1->viewport();
    if (busy)
        rows->setCursor(Qt::BusyCursor);
    else
        rows->unsetCursor();
}

bool FrmTruePlayerView::listBusy() const
{
    return m_listBusy;
}

void FrmTruePlayerView::showPage(PlayerPage page)
{
    if (page == PlayerPage::Main)
        m_window.showMainPage();
    else
        m_window.showSetupPage();
}

QString FrmTruePlayerView::comboText() const
{
    return m_window.Combo1Text();
}

QString FrmTruePlayerView::rangeText(int index) const
{
    if (index < 0 || index > 1)
        return {};
    return m_window.ui.Text1[std::size_t(index)]->text();
}

void FrmTruePlayerView::closeWindow()
{
    m_window.close();
}

int FrmTrueRecorderView::positionSliderValue() const
{
    return m_window.ui.sl->sliderPosition();
}

void FrmTrueRecorderView::setPositionSliderMaximum(int max)
{
    writeSlider(m_window.ui.sl, &QSlider::setMaximum, max);
}

void FrmTrueRecorderView::setPositionSliderValue(int value)
{
    // A learner dragging the slider keeps it: the tick must not pull it back.
    if (m_window.ui.sl->isSliderDown())
        return;
    writeSlider(m_window.ui.sl, &QSlider::setValue, value);
}

void FrmTrueRecorderView::setElapsedText(const QString &text)
{
    m_window.ui.lb->setText(text);
}

void FrmTrueRecorderView::setClockText(const QString &text)
{
    m_window.ui.Label4->setText(text);
}

} // namespace orvalen
