// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#include "player/engine/packetscan.h"

#include <QDateTime>
#include <QFileInfo>

namespace orvalen {

namespace {
// Two courses and a few files of the learner's own.
constexpr std::size_t kMaxEntries = 6;
} // namespace

PacketScanCache &PacketScanCache::instance()
{
    // Never destroyed: a scan still running while the program exits must not
    // find its cache gone.
    static auto *cache = new PacketScanCache;
    return *cache;
}

// The key joins the absolute path, the size and the time of change in milliseconds, so a changed
// file gets a new key and its old scan is never found again; the old entry only leaves through
// evict.
QString PacketScanCache::keyOf(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3")
        .arg(info.absoluteFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

std::shared_ptr<const PacketScan> PacketScanCache::find(const QString &path)
{
    const QString key = keyOf(path);
    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto it = m_entries.find(key);
        if (it == m_entries.end())
            return nullptr;
        if (it->second.scan) {
            // Each lookup stamps the entry with the next clock tick, and evict goes by that stamp.
            it->second.used = ++m_clock;
            return it->second.scan;
        }
        // An entry without a scan is a placeholder from claim; store or abandon wakes this wait.
        // After abandon the entry is gone, so the loop returns null and the caller scans itself.
        m_done.wait(lock); // a scan of this file is under way
    }
}

std::shared_ptr<const PacketScan> PacketScanCache::stored(const QString &path)
{
    const QString key = keyOf(path);
    const std::lock_guard lock(m_mutex);
    const auto it = m_entries.find(key);
    if (it == m_entries.end() || !it->second.scan)
        return nullptr;
    it->second.used = ++m_clock;
    return it->second.scan;
}

bool PacketScanCache::claim(const QString &path)
{
    const QString key = keyOf(path);
    const std::lock_guard lock(m_mutex);
    if (m_entries.contains(key))
        return false;
    // The placeholder makes find wait, and makes stored and later claims see no scan.
    m_entries[key] = Entry{nullptr, ++m_clock};
    return true;
}

void PacketScanCache::store(const QString &path, std::shared_ptr<const PacketScan> scan)
{
    {
        const std::lock_guard lock(m_mutex);
        m_entries[keyOf(path)] = Entry{std::move(scan), ++m_clock};
        evict();
    }
    m_done.notify_all();
}

void PacketScanCache::abandon(const QString &path)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto it = m_entries.find(keyOf(path));
        // Only a placeholder is erased here; a finished scan stays.
        if (it != m_entries.end() && !it->second.scan)
            m_entries.erase(it);
    }
    m_done.notify_all();
}

void PacketScanCache::evict()
{
    // Placeholders are never evicted. With seven entries, one a placeholder stamped 1 and six
    // scans stamped 2 to 7, the scan stamped 2 goes. When only placeholders exceed the limit, the
    // loop stops with the map over it.
    while (m_entries.size() > kMaxEntries) {
        auto oldest = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.scan && (oldest == m_entries.end() || it->second.used < oldest->second.used))
                oldest = it;
        if (oldest == m_entries.end())
            return;
        m_entries.erase(oldest);
    }
}

} // namespace orvalen
