// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/playerview.h"
#include "recorder/recorder.h"

namespace orvalen {

class frmTrue;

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
    void setListPointer(int pointer) override;
    int listPointer() const override;
    void showPage(PlayerPage page) override;
    QString comboText() const override;
    QString rangeText(int index) const override;
    void closeWindow() override;

private:
    frmTrue &m_window;
    int m_listPointer = kDefaultPointer;
};

// The recorder bar as the recorder commands see it.
class FrmTrueRecorderView final : public RecorderView {
public:
    explicit FrmTrueRecorderView(frmTrue &window) : m_window(window) {}

    int slValue() const override;
    void setSlMax(int max) override;
    void setSlValue(int value) override;
    void setLbText(const QString &text) override;
    void setLabel4Text(const QString &text) override;

private:
    frmTrue &m_window;
};

} // namespace orvalen
