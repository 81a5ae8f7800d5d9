// Files read ahead on a worker thread while the program does other things: each job's result is
// kept under its key until the code that needs it takes it (waiting for it if need be). What was
// not read, or not read in time, is read by that code itself, so a read ahead never changes a
// result, only when the work is done.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

template <typename Key, typename Value>
class ReadAhead {
public:
    using Job = std::function<Value()>;

    ReadAhead() = default;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead() { drop(); }

    // Runs the jobs, in this order, on a worker thread of their own. A job that throws leaves the
    // default Value. Nothing runs when no thread can be started.
    void start(std::vector<std::pair<Key, Job>> jobs)
    {
        if (jobs.empty())
            return;
        auto promises = std::make_shared<std::vector<std::promise<Value>>>(jobs.size());
        std::vector<std::pair<Key, std::future<Value>>> entries;
        for (std::size_t i = 0; i < jobs.size(); ++i)
            entries.emplace_back(jobs[i].first, (*promises)[i].get_future());
        std::future<void> worker;
        try {
            worker = std::async(std::launch::async, [jobs = std::move(jobs), promises] {
                for (std::size_t i = 0; i < jobs.size(); ++i) {
                    Value value{};
                    try {
                        value = jobs[i].second();
                    } catch (...) {
                        value = Value{};
                    }
                    (*promises)[i].set_value(std::move(value));
                }
            });
        } catch (const std::system_error&) {
            return;
        }
        const std::lock_guard lock(mutex_);
        for (auto& entry : entries)
            entries_.push_back(std::move(entry));
        workers_.push_back(std::move(worker));
    }

    // What was read for key (taken once, waiting for it if need be); the default Value when
    // nothing was started for it or it was taken already.
    Value take(const Key& key)
    {
        std::future<Value> value;
        {
            const std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if (it->first == key) {
                    value = std::move(it->second);
                    entries_.erase(it);
                    break;
                }
            }
        }
        return value.valid() ? value.get() : Value{};
    }

    // Waits for the workers to end, keeping what they read.
    void finish()
    {
        std::vector<std::future<void>> running;
        {
            const std::lock_guard lock(mutex_);
            running.swap(workers_);
        }
        for (std::future<void>& worker : running)
            worker.wait();
    }

    // Waits for the workers to end and drops what was not taken.
    void drop()
    {
        finish();
        std::vector<std::pair<Key, std::future<Value>>> left;
        const std::lock_guard lock(mutex_);
        left.swap(entries_);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<Key, std::future<Value>>> entries_;
    std::vector<std::future<void>> workers_;  // joined when dropped, at the latest at exit
};
