// Worker threads for jobs posted from the main thread.
#include "engine/ThreadPool.h"

#include <algorithm>

namespace engine {

// Starts workers that share one queue under mutex_: Post adds a job and wakes one worker, and Work
// takes the oldest job and runs it outside the lock. Shutdown empties the queue before it stops
// and joins the threads.
ThreadPool::ThreadPool(unsigned threads) {
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this](std::stop_token stop) { Work(stop); });
}

ThreadPool::~ThreadPool() {
    Shutdown();
}

void ThreadPool::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        jobs_.clear();
    }
    // Every worker is told to stop before the first join, so they wind down together.
    for (auto& t : threads_)
        t.request_stop();
    wake_.notify_all();
    threads_.clear();  // joins
    idle_.notify_all();
}

void ThreadPool::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

bool ThreadPool::WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return jobs_.empty() && running_ == 0; });
}

void ThreadPool::Work(std::stop_token stop) {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            // Returns false only when a stop is requested and the queue is empty.
            if (!wake_.wait(lock, stop, [this] { return !jobs_.empty(); }))
                return;  // stop requested
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the lock that removed the job, so WaitIdle cannot miss it in between.
            ++running_;
        }
        job();
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

}  // namespace engine
