// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/playerview.h"
#include "player/sentenceplayer.h"

#include <algorithm>

namespace orvalen::test {

// The window as the player sees it, holding what was written. The slider
// keeps its value within its bounds as a real one does.
class RecordingView : public PlayerView {
public:
    int sliderMin = 0;
    int sliderMax = 10;
    int slider = 0;
    QString text;
    QString caption = QStringLiteral("播放控制");
    bool english = true;
    bool chinese = true;
    bool busy = false; // the on-demand list's busy pointer
    PlayerPage page = PlayerPage::Main;
    QString combo = SentencePlayer::comboPrompt();
    QString range[2];
    int closeCount = 0;
    int textWrites = 0;

    void setSliderMinimum(int value) override
    {
        sliderMin = value;
        sliderMax = std::max(sliderMax, value);
        slider = std::clamp(slider, sliderMin, sliderMax);
    }
    void setSliderMaximum(int value) override
    {
        sliderMax = value;
        sliderMin = std::min(sliderMin, value);
        slider = std::clamp(slider, sliderMin, sliderMax);
    }
    void setSliderValue(int value) override { slider = std::clamp(value, sliderMin, sliderMax); }
    int sliderValue() const override { return slider; }
    void setSentenceText(const QString &t) override
    {
        text = t;
        ++textWrites;
    }
    void setPlayCaption(const QString &c) override { caption = c; }
    bool showEnglish() const override { return english; }
    bool showChinese() const override { return chinese; }
    void setListBusy(bool b) override { busy = b; }
    bool listBusy() const override { return busy; }
    void showPage(PlayerPage p) override { page = p; }
    QString comboText() const override { return combo; }
    QString rangeText(int index) const override { return range[index]; }
    void closeWindow() override { ++closeCount; }
};

} // namespace orvalen::test
