#include "LoopRegistry.h"

#include <algorithm>

namespace fw::store {

LoopRegistry::Guard::Guard(LoopRegistry* registry, std::shared_ptr<Entry> entry)
    : registry_(registry), entry_(std::move(entry))
{
}

LoopRegistry::Guard::Guard(Guard&& other) noexcept
    : registry_(std::move(other.registry_)), entry_(std::move(other.entry_))
{
    other.registry_ = nullptr;
}

LoopRegistry::Guard::~Guard()
{
    if (registry_ && entry_)
        registry_->finish(entry_);
}

LoopRegistry::LoopRegistry(QObject* parent) : QObject(parent) {}

LoopRegistry::~LoopRegistry() = default;

LoopRegistry::Guard LoopRegistry::start(std::function<void()> stop)
{
    auto entry = std::make_shared<Entry>();
    entry->stop = std::move(stop);
    entries_.push_back(entry);
    if (entries_.size() == 1)
        emit runningChanged(true);
    return Guard(this, std::move(entry));
}

void LoopRegistry::stopAll()
{
    // A stop function may end other loops or start nothing new; work on a copy.
    const auto running = entries_;
    for (const auto& entry : running) {
        entry->stopRequested = true;
        if (entry->stop)
            entry->stop();
    }
}

void LoopRegistry::whenIdle(std::function<void()> then)
{
    if (!then)
        return;
    if (running())
        idle_.push_back(std::move(then));
    else
        then();
}

void LoopRegistry::finish(const std::shared_ptr<Entry>& entry)
{
    const auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it == entries_.end())
        return;
    entries_.erase(it);
    if (!entries_.empty())
        return;
    emit runningChanged(false);
    // A waiting action may start a loop of its own; the rest then wait for that one.
    while (!idle_.empty() && !running()) {
        auto then = std::move(idle_.front());
        idle_.erase(idle_.begin());
        then();
    }
}

} // namespace fw::store
