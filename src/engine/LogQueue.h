#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace tallix {

// One thread beside the window's that runs the engine's file work in the
// order it was handed in: log records and the configuration saves that must
// follow them. The disk's syncs then cost the window thread nothing. The
// thread starts with the first job.
class LogQueue
{
public:
    using Job = std::function<void()>;

    LogQueue() = default;
    // Runs what is still queued, then ends the thread: nothing handed in is lost.
    ~LogQueue();

    LogQueue(const LogQueue&) = delete;
    LogQueue& operator=(const LogQueue&) = delete;

    void post(Job job);
    // Returns once every job posted before has run.
    void drain();
    // No job waiting or running.
    bool idle() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_jobs;
    bool m_running = false; // a job is being run
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace tallix
