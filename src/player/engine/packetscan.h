// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Orvalen developers

#pragma once

#include "player/engine/packetindex.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace orvalen {

// What one pass over an MP3 file's packets finds: the packet index, the
// frames the packets decode to, and the gapless delay and padding.
struct PacketScan {
    bool ok = false;
    QString error;
    std::vector<IndexPoint> index;
    std::int64_t frames = 0;
    std::int64_t padding = 0;
    std::int64_t skip = 0;
    bool headerSaysDelay = false;
};

// Scans made ahead of time on a worker thread, so that opening a long course
// file on the user-interface thread finds its index ready. A scan belongs to
// the file as it was (path, size, time of change): a changed file is scanned
// anew.
class PacketScanCache {
public:
    static PacketScanCache &instance();

    // The scan of the file as it is now: a stored one, or the one under way
    // (waited for); null when there is none and the caller scans itself.
    std::shared_ptr<const PacketScan> find(const QString &path);
    // The stored scan of the file as it is now, or null; never waits.
    std::shared_ptr<const PacketScan> stored(const QString &path);
    void store(const QString &path, std::shared_ptr<const PacketScan> scan);
    // True when the caller should scan `path` now: neither stored nor under
    // way. It is then marked as under way until store() or abandon().
    bool claim(const QString &path);
    void abandon(const QString &path);

private:
    struct Entry {
        std::shared_ptr<const PacketScan> scan; // null while under way
        std::uint64_t used = 0;
    };
    static QString keyOf(const QString &path);
    void evict();

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::map<QString, Entry> m_entries;
    std::uint64_t m_clock = 0;
};

} // namespace orvalen
