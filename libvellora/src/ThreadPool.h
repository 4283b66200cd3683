// A fixed set of worker threads running submitted tasks in submission order of start.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace analyse {

// One mutex guards the task queue and the stop flag; idle workers sleep on wake_ until either
// changes.
class ThreadPool {
  public:
    explicit ThreadPool(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i) {
            // Threads start in the constructor's body, when stopping_ is already initialised
            // although it is declared after workers_.
            workers_.emplace_back([this] { Work(); });
        }
    }
    // Tasks still queued are run before the threads end, so this waits for all submitted work. The
    // flag is set under the mutex so that no worker can miss it between its check and its sleep.
    ~ThreadPool() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& w : workers_) {
            w.join();
        }
    }
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned Size() const { return unsigned(workers_.size()); }

    template <class F>
    auto Submit(F task) -> std::future<decltype(task())> {
        using Result = decltype(task());
        // std::function needs a copyable callable and packaged_task can only be moved, hence the
        // shared_ptr. An exception from the task ends up in the future, not in the worker.
        auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(task));
        std::future<Result> result = packaged->get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            tasks_.emplace_back([packaged] { (*packaged)(); });
        }
        wake_.notify_one();
        return result;
    }

  private:
    void Work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
                // Awake with an empty queue can only mean stopping.
                if (tasks_.empty()) {
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            // Run without the lock, so other workers and Submit are not held up.
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
    bool stopping_ = false;
};

}  // namespace analyse
