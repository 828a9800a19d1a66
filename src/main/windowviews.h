// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <optional>

#include "player/playerview.h"
#include "player/sentenceplayer.h"
#include "recorder/recorder.h"

namespace orvalen {

class frmTrue;

// The transport action of the picture button Image2(index); none for an
// index the window does not have.
std::optional<Transport> transportOfImage2(int index);

// The on-demand page's button Image1(index); none for an index the page
// does not have.
std::optional<OnDemandAction> onDemandActionOfImage1(int index);

// The main window as the sentence player sees it.
class FrmTruePlayerView final : public PlayerView {
public:
    explicit FrmTruePlayerView(frmTrue &window) : m_window(window) {}

    void setSliderMinimum(int value) override;
    void setSliderMaximum(int value) override;
    void setSliderValue(int value) override;
    int sliderValue() const override;
    void setSentenceText(const QString &text) override;
    void setPlayCaption(const QString &caption) override;
    bool showEnglish() const override;
    bool showChinese() const override;
    void setListBusy(bool busy) override; // ListView1's mouse pointer
    bool listBusy() const override;
    void showPage(PlayerPage page) override;
    QString comboText() const override;
    QString rangeText(int index) const override;
    void closeWindow() override;

private:
    frmTrue &m_window;
    bool m_listBusy = false;
};

// The recorder bar as the recorder commands see it.
class FrmTrueRecorderView final : public RecorderView {
public:
    explicit FrmTrueRecorderView(frmTrue &window) : m_window(window) {}

    // The slider `sl`, the label `lb` and the clock `Label4`.
    int positionSliderValue() const override;
    void setPositionSliderMaximum(int max) override;
    void setPositionSliderValue(int value) override;
    void setElapsedText(const QString &text) override;
    void setClockText(const QString &text) override;

private:
    frmTrue &m_window;
};

} // namespace orvalen
