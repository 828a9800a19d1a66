// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/componentplayback.h"

#include "player/engine/audioplayer.h"

#include <QDir>

namespace orvalen {

ComponentPlayback::ComponentPlayback(QObject *parent) : SoundPlayback(parent), m_player(std::make_unique<AudioPlayer>())
{
    // The device never stops the component, so this is the end of the file
    // or an output that broke down.
    connect(m_player.get(), &AudioComponent::PlaybackEnded, this, &SoundPlayback::finished);
}

ComponentPlayback::~ComponentPlayback() = default;

bool ComponentPlayback::check(bool ok)
{
    if (ok)
        m_error.clear();
    else
        m_error = QStringLiteral("无法播放“%1”（%2）。").arg(QDir::toNativeSeparators(m_path), m_player->errorString());
    return ok;
}

bool ComponentPlayback::open(const QString &path)
{
    m_path = path;
    return check(m_player->Open(path));
}

void ComponentPlayback::close()
{
    m_player->Close();
}

bool ComponentPlayback::play()
{
    return check(m_player->Play());
}

void ComponentPlayback::pause()
{
    if (m_player->isOpen())
        m_player->Pause();
}

bool ComponentPlayback::seek(std::int64_t ms)
{
    return check(m_player->SeekMs(ms));
}

std::int64_t ComponentPlayback::lengthMs() const
{
    return m_player->lengthMs();
}

std::int64_t ComponentPlayback::positionMs() const
{
    return m_player->positionMs();
}

} // namespace orvalen
