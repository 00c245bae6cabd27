// Worker threads for jobs posted from the main thread.
#include "engine/ThreadPool.h"

#include <algorithm>

namespace engine {

// Hands jobs from a mutex-guarded queue to worker threads, or to the calling thread where there
// are no workers. Post adds a job and wakes one worker; Work takes jobs from the front and counts
// those in progress. WaitIdle sleeps until the queue is empty and that count is zero, and Shutdown
// ends the worker loops for good.
bool ThreadPool::ThreadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;  // std::thread throws there
#else
    return true;
#endif
}

ThreadPool::ThreadPool(unsigned threads) {
    if (!ThreadsAvailable())
        return;
    // hardware_concurrency may report 0 when the number is unknown; the clamp turns that into 1
    // worker, and 16 into 4.
    if (threads == 0)
        threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    for (unsigned i = 0; i < threads; ++i)
        threads_.emplace_back([this] { Work(); });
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
    wake_.notify_all();
    // Joined without holding the mutex, since a worker must take it to finish its job and see
    // stopped_.
    for (auto& t : threads_)
        t.join();
    threads_.clear();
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
    if (threads_.empty())
        RunQueued();
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, timeout, [this] { return jobs_.empty() && running_ == 0; });
}

size_t ThreadPool::RunQueued() {
    size_t count = 0;
    while (true) {
        std::function<void()> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty())
                return count;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
        ++count;
    }
}

bool ThreadPool::HasQueued() const {
    std::lock_guard lock(mutex_);
    return !jobs_.empty();
}

void ThreadPool::Work() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopped_ || !jobs_.empty(); });
            if (stopped_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Counted under the same lock that pops the job, so WaitIdle cannot see an empty queue
            // and nothing running while a job is in hand.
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
