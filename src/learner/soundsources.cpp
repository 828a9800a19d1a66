// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "learner/soundsources.h"

#include "learner/pulseconnection.h"

#include <pulse/pulseaudio.h>

namespace orvalen {

// Asks the sound server for its sources and default source over a short-lived connection, and
// watches for changes over a kept one. listSoundSources connects, then, under the loop's lock,
// runs two queries, each waited for by finish, whose callbacks fill the SoundSources on the stack.
// SoundSourceWatcher::start subscribes to source and server events and turns each one into a
// changed signal on the watcher's thread. The connection is kept only when subscribing succeeded.
SoundSources listSoundSources()
{
    SoundSources out;
    PulseConnection connection;
    // With no server, answered stays false and both the list and the default name stay empty.
    if (!connection.connect())
        return out;
    // The lock is held for both queries; finish releases it while waiting so the callbacks can
    // run.
    PulseConnection::Lock lock(connection);
    const bool serverAnswered = connection.finish(pa_context_get_server_info(
        connection.context(),
        [](pa_context *, const pa_server_info *info, void *data) {
            if (info && info->default_source_name)
                static_cast<SoundSources *>(data)->defaultName = QString::fromUtf8(info->default_source_name);
        },
        &out));
    // The list is asked for even when the server info failed; answered needs both.
    const bool listed = connection.finish(pa_context_get_source_info_list(
        connection.context(),
        [](pa_context *, const pa_source_info *info, int eol, void *data) {
            // The list callback is called once more at the end with eol set and no info, which
            // adds nothing.
            if (eol || !info)
                return;
            const QString name = QString::fromUtf8(info->name);
            // A source with no description shows its name instead.
            const QString description = info->description ? QString::fromUtf8(info->description) : name;
            static_cast<SoundSources *>(data)->sources.append({name, description});
        },
        &out));
    out.answered = serverAnswered && listed;
    return out;
}

SoundSourceWatcher::SoundSourceWatcher(QObject *parent) : QObject(parent) {}

SoundSourceWatcher::~SoundSourceWatcher() = default; // the connection's loop stops before this goes

bool SoundSourceWatcher::start()
{
    auto connection = std::make_unique<PulseConnection>();
    // When no server answers, nothing is kept and changed is never emitted.
    if (!connection->connect())
        return false;
    PulseConnection::Lock lock(*connection);
    // Set with the lock held and before subscribing, so the first event already finds the
    // callback.
    pa_context_set_subscribe_callback(
        connection->context(),
        [](pa_context *, pa_subscription_event_type_t, std::uint32_t, void *watcher) {
            // On the loop's thread: told to the watcher's. The loop stops
            // before the watcher goes, and a call queued for a watcher gone
            // is dropped.
            auto *self = static_cast<SoundSourceWatcher *>(watcher);
            QMetaObject::invokeMethod(self, &SoundSourceWatcher::changed, Qt::QueuedConnection);
        },
        this);
    const bool subscribed = connection->finish(pa_context_subscribe(
        connection->context(), pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
        nullptr, nullptr));
    // On failure the lock, declared after the connection, is released first, and then the
    // connection is dropped.
    if (!subscribed)
        return false;
    m_connection = std::move(connection);
    return true;
}

} // namespace orvalen
