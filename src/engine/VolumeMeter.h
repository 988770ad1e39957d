#pragma once

#include "dialup/ByteCounters.h"

#include <optional>

namespace tallix {

// Bytes received and sent.
struct ByteVolume
{
    quint64 received = 0;
    quint64 sent = 0;

    quint64 total() const { return received + sent; }
    ByteVolume& operator+=(const ByteVolume& other)
    {
        received += other.received;
        sent += other.sent;
        return *this;
    }
    friend ByteVolume operator-(const ByteVolume& a, const ByteVolume& b)
    {
        return {a.received - b.received, a.sent - b.sent};
    }
    friend bool operator==(const ByteVolume&, const ByteVolume&) = default;
};

// Turns an interface's totals, read now and then, into what went through
// since the connection began. The first reading of a connection is where it
// counts from. A counter that goes down was reset (the interface went down
// and came back, or its count wrapped) and counts on from 0; a reading that
// is missing counts nothing and keeps the last one, so the counts go on when
// the same source comes back; another source is counted from its first
// reading on. Nothing counted is ever taken back.
class VolumeMeter
{
public:
    // A new connection: nothing counted, nothing read.
    void restart()
    {
        m_last.reset();
        m_counted = {};
        m_known = false;
    }

    // Takes a reading and returns what it adds.
    ByteVolume take(const std::optional<ByteCounters>& reading)
    {
        if (!reading)
            return {};
        m_known = true;
        ByteVolume added;
        if (m_last && m_last->source == reading->source) {
            added.received = grown(m_last->received, reading->received);
            added.sent = grown(m_last->sent, reading->sent);
        }
        m_last = reading;
        m_counted += added;
        return added;
    }

    // What was counted since restart().
    ByteVolume counted() const { return m_counted; }
    // Some reading came since restart(): the volume is known.
    bool known() const { return m_known; }

private:
    static quint64 grown(quint64 before, quint64 now) { return now >= before ? now - before : now; }

    std::optional<ByteCounters> m_last;
    ByteVolume m_counted;
    bool m_known = false;
};

} // namespace tallix
