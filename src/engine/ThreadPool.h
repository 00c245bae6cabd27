// A small pool of worker threads running posted jobs in order of posting. Where the platform has no
// threads (the web build without shared memory) the pool has none either: jobs wait in the queue until
// the host runs them on its own thread with RunQueued, between frames.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class ThreadPool {
  public:
    // `threads` 0 picks min(hardware threads, 4), at least 1; none where threads are not available.
    explicit ThreadPool(unsigned threads = 0);
    // Finishes running jobs, drops queued ones, joins the threads.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // False where this platform cannot start threads: jobs then run only through RunQueued.
    static bool ThreadsAvailable();

    // Runs `job` on some worker. Thread-safe. After Shutdown the job is dropped.
    void Post(std::function<void()> job);
    // Finishes running jobs, drops queued ones, joins the threads.
    void Shutdown();
    // Blocks until nothing is queued or running; false on time-out. Without threads, runs the queue.
    bool WaitIdle(std::chrono::milliseconds timeout);
    // Runs queued jobs on the calling thread, in order, until none is left (the pool without threads).
    // The number run.
    size_t RunQueued();
    bool HasQueued() const;
    size_t ThreadCount() const { return threads_.size(); }

  private:
    void Work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    size_t running_ = 0;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace engine
