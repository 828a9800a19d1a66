// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/microphonechoice.h"

#include <algorithm>

namespace orvalen {

namespace {
// This is a linear search by name. The pointer points into sources.sources and is only valid while
// `sources` lives.
const SoundSource *find(const SoundSources &sources, const QString &name)
{
    const auto it = std::find_if(sources.sources.begin(), sources.sources.end(),
                                 [&](const SoundSource &s) { return s.name == name; });
    return it == sources.sources.end() ? nullptr : &*it;
}
} // namespace

QList<MicrophoneEntry> microphoneEntries(const SoundSources &sources, const QString &chosen)
{
    QList<MicrophoneEntry> entries;
    // The default line has an empty name. It shows the current default's description only when
    // defaultName is among the listed sources.
    const SoundSource *current = find(sources, sources.defaultName);
    entries.append(
        {QString(), current ? QStringLiteral("系统默认（%1）").arg(current->description) : QStringLiteral("系统默认")});
    for (const SoundSource &s : sources.sources)
        entries.append({s.name, s.description});
    // An unlisted choice uses its own name as its label, because there is no description to show.
    if (!chosen.isEmpty() && !find(sources, chosen))
        entries.append({chosen, QStringLiteral("%1（现在不在）").arg(chosen)});
    return entries;
}

QString microphoneToUse(const QString &chosen, const SoundSources &sources)
{
    // For example, a choice "usb-mic" that is missing from an answered list gives "", which means
    // the default source.
    if (chosen.isEmpty() || !sources.answered)
        return chosen;
    return find(sources, chosen) ? chosen : QString();
}

} // namespace orvalen
