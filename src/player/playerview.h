// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include <QString>

namespace orvalen {

enum class PlayerPage { Main, Setup }; // fraMain, fraSetup

// What the main window offers the sentence player. The window implements it
// with its widgets; tests with a recording fake.
class PlayerView {
public:
    virtual ~PlayerView() = default;

    // Slider2. Program writes never run the slider's Click/Scroll handling.
    virtual void setSliderMinimum(int value) = 0;
    virtual void setSliderMaximum(int value) = 0;
    virtual void setSliderValue(int value) = 0;
    virtual int sliderValue() const = 0;

    virtual void setSentenceText(const QString &text) = 0;   // Text2
    virtual void setPlayCaption(const QString &caption) = 0; // Label2

    virtual bool showEnglish() const = 0; // IsDisEng ticked
    virtual bool showChinese() const = 0; // IsDisChn ticked

    // The on-demand list is busy with a clicked sentence (it shows the busy
    // pointer) and takes no other click until the sentence has begun.
    virtual void setListBusy(bool busy) = 0;
    virtual bool listBusy() const = 0;

    virtual void showPage(PlayerPage page) = 0; // shows one page, hides the other

    virtual QString comboText() const = 0;          // Combo1
    virtual QString rangeText(int index) const = 0; // Text1(0), Text1(1)

    virtual void closeWindow() = 0; // unloads the main window (its closing sequence runs)
};

} // namespace orvalen
