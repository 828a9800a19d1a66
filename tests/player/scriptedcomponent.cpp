// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "scriptedcomponent.h"

#include <QFileInfo>

namespace orvalen::test {

// Open fails when the path is listed in failOpen or is not an existing file; the component is then
// closed with an error. On success it is Stopped at position 0.
bool ScriptedComponent::Open(const QString &path, const QString &)
{
    calls << QStringLiteral("Open ") + QFileInfo(path).fileName();
    if (failOpen.contains(path) || !QFileInfo(path).isFile()) {
        mode = Mode::Closed;
        openPath.clear();
        m_error = QStringLiteral("cannot open");
        return false;
    }
    mode = Mode::Stopped;
    openPath = path;
    held = 0;
    return true;
}

bool ScriptedComponent::Play()
{
    calls << QStringLiteral("Play");
    if (mode == Mode::Closed)
        return false;
    mode = Mode::Playing;
    return true;
}

bool ScriptedComponent::Pause()
{
    calls << QStringLiteral("Pause");
    if (mode == Mode::Closed)
        return false;
    // Pausing a stopped component changes nothing but still reports success.
    if (mode == Mode::Playing)
        mode = Mode::Paused;
    return true;
}

bool ScriptedComponent::Seek(std::int32_t position)
{
    calls << QStringLiteral("Seek %1").arg(position);
    if (mode == Mode::Closed || failSeek)
        return false;
    held = position;
    // With notifyInsideSeek, a playing component reports the new position while Seek is still
    // running.
    if (notifyInsideSeek && mode == Mode::Playing)
        deliver(position);
    return true;
}

bool ScriptedComponent::Stop()
{
    calls << QStringLiteral("Stop");
    if (mode == Mode::Closed)
        return false;
    // PlaybackEnded is emitted only when something was playing or paused. Stopping a component
    // that is already stopped emits nothing.
    const bool wasRunning = mode == Mode::Playing || mode == Mode::Paused;
    mode = Mode::Stopped;
    held = 0;
    if (wasRunning)
        Q_EMIT PlaybackEnded();
    return true;
}

void ScriptedComponent::Close()
{
    calls << QStringLiteral("Close");
    mode = Mode::Closed;
    openPath.clear();
    held = 0;
}

// Unlike endOfFile, this leaves the component closed, though openPath is kept. Both emit
// PlaybackEnded.
void ScriptedComponent::giveUpFile()
{
    mode = Mode::Closed;
    held = 0;
    Q_EMIT PlaybackEnded();
}

void ScriptedComponent::endOfFile()
{
    mode = Mode::Stopped;
    held = 0;
    Q_EMIT PlaybackEnded();
}

// Each unit moves the position on by one and delivers it, for as long as the component plays. The
// length defaults to 100000. Example: at held 98 with length 100, advance(5) reports 99 and 100,
// then ends the file on the third unit.
QList<std::int32_t> ScriptedComponent::advance(int units)
{
    QList<std::int32_t> reported;
    for (int n = 0; n < units && mode == Mode::Playing; ++n) {
        const std::int32_t end = length.value(openPath, 100000);
        if (held >= end) {
            endOfFile();
            break;
        }
        ++held;
        reported << held;
        deliver(held);
    }
    return reported;
}

// Swapping hands back the recorded calls and leaves the list empty.
QStringList ScriptedComponent::takeCalls()
{
    QStringList out;
    out.swap(calls);
    return out;
}

} // namespace orvalen::test
