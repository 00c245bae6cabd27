// A small pool of worker threads running posted jobs in order of posting.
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
    // `threads` 0 picks min(hardware threads, 4), at least 1.
    explicit ThreadPool(unsigned threads = 0);
    // Finishes running jobs, drops queued ones, joins the threads.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Runs `job` on some worker. Thread-safe. After Shutdown the job is dropped.
    void Post(std::function<void()> job);
    // Finishes running jobs, drops queued ones, joins the threads.
    void Shutdown();
    // Blocks until nothing is queued or running; false on time-out.
    bool WaitIdle(std::chrono::milliseconds timeout);
    size_t ThreadCount() const { return threads_.size(); }

  private:
    void Work(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    size_t running_ = 0;
    bool stopped_ = false;
    std::vector<std::jthread> threads_;
};

}  // namespace engine
