/*
 * Passes jobs to one worker through a deque under m_mutex; m_wake announces work or the stop,
 * m_done that nothing waits or runs.
 */
#include "engine/LogQueue.h"

namespace tallix {

LogQueue::~LogQueue()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void LogQueue::post(Job job)
{
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_wake.notify_one();
}

void LogQueue::drain()
{
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_jobs.empty() && !m_running; });
}

bool LogQueue::idle() const
{
    const std::lock_guard lock(m_mutex);
    return m_jobs.empty() && !m_running;
}

void LogQueue::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        // Stopping still runs what was handed in.
        if (m_jobs.empty())
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        m_running = true;
        // Unlocked so that post and idle need not wait for the job; m_running keeps drain waiting
        // though the deque may be empty.
        lock.unlock();
        job();
        // Frees what the job captured before drain can return, and outside the lock.
        job = nullptr;
        lock.lock();
        m_running = false;
        if (m_jobs.empty())
            m_done.notify_all();
    }
}

} // namespace tallix
