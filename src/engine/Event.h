// An event of an interface element with two sets of listeners: those bound by the scene, and those
// added at run time. RemoveAllListeners() clears only the run-time ones. A copy made by Instantiate keeps
// both sets as they are; a behaviour re-binds listeners that point into the copied subtree in OnCloned.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;
    using ListenerId = uint64_t;

    // Scene wiring: kept for the element's whole life, untouched by RemoveAllListeners.
    void AddPersistentListener(Listener listener) { persistent_.push_back(std::move(listener)); }
    // Run-time listener; the id can remove it alone.
    ListenerId AddListener(Listener listener) {
        runtime_.push_back({++nextId_, std::move(listener)});
        return nextId_;
    }
    void RemoveListener(ListenerId id) {
        std::erase_if(runtime_, [id](const auto& entry) { return entry.first == id; });
    }
    void RemoveAllListeners() { runtime_.clear(); }
    size_t PersistentListenerCount() const { return persistent_.size(); }
    size_t ListenerCount() const { return runtime_.size(); }

    // Persistent listeners first, then run-time ones, each in the order added. Listeners added or
    // removed during the call take effect from the next call.
    void Invoke(Args... args) const {
        auto persistent = persistent_;
        auto runtime = runtime_;
        for (auto& l : persistent)
            if (l)
                l(args...);
        for (auto& [id, l] : runtime)
            if (l)
                l(args...);
    }

  private:
    std::vector<Listener> persistent_;
    std::vector<std::pair<ListenerId, Listener>> runtime_;
    ListenerId nextId_ = 0;
};

}  // namespace engine
