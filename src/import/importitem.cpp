// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "importitem.h"

namespace orvalen::import {

// These strings are what the library stores, and CourseEdit compares against them (TextLeftOver in
// mergedReason). Changing a text changes what stored flags read as. A value outside the enum gives
// an empty string.
QString flagReason(ItemFlag flag)
{
    switch (flag) {
    case ItemFlag::None:
        return QStringLiteral("ok");
    case ItemFlag::SpeechAtBoundary:
        return QStringLiteral("speech at the boundary");
    case ItemFlag::DurationOutOfLine:
        return QStringLiteral("duration out of line with the text");
    case ItemFlag::WeakMatch:
        return QStringLiteral("words heard match the text poorly");
    case ItemFlag::SentenceNotFound:
        return QStringLiteral("sentence not found");
    case ItemFlag::TextLeftOver:
        return QStringLiteral("text left over");
    case ItemFlag::AudioLeftOver:
        return QStringLiteral("audio left over");
    case ItemFlag::SoundBeforeSpeech:
        return QStringLiteral("music or noise before the speech");
    }
    return {};
}

} // namespace orvalen::import
