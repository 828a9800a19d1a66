// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "recorder/componentplayback.h"

#include "player/engine/audioplayer.h"

#include <QDir>

namespace orvalen {

ComponentPlayback::ComponentPlayback(QObject *parent) : SoundPlayback(parent), player_(std::make_unique<AudioPlayer>())
{
    // The device never stops the component, so this is the end of the file
    // or an output that broke down.
    connect(player_.get(), &AudioComponent::PlaybackEnded, this, &SoundPlayback::finished);
}

ComponentPlayback::~ComponentPlayback() = default;

bool ComponentPlayback::check(bool ok)
{
    if (ok)
        error_.clear();
    else
        error_ = QStringLiteral("无法播放“%1”（%2）。").arg(QDir::toNativeSeparators(path_), player_->errorString());
    return ok;
}

bool ComponentPlayback::open(const QString &path)
{
    path_ = path;
    return check(player_->Open(path));
}

void ComponentPlayback::close()
{
    player_->Close();
}

bool ComponentPlayback::play()
{
    return check(player_->Play());
}

void ComponentPlayback::pause()
{
    if (player_->isOpen())
        player_->Pause();
}

bool ComponentPlayback::seek(std::int64_t ms)
{
    return check(player_->SeekMs(ms));
}

std::int64_t ComponentPlayback::lengthMs() const
{
    return player_->lengthMs();
}

std::int64_t ComponentPlayback::positionMs() const
{
    return player_->positionMs();
}

} // namespace orvalen
