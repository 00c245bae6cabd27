// Sleeps until some of many UDP sockets are readable, so a thread can serve hundreds of clients without
// servicing each of them on every pass.
#pragma once

#include <sys/epoll.h>
#include <unistd.h>

#include <vector>

namespace relayload {

class SocketWaiter {
  public:
    SocketWaiter() : epoll_(epoll_create1(0)) {}
    ~SocketWaiter() { close(epoll_); }
    SocketWaiter(const SocketWaiter&) = delete;
    SocketWaiter& operator=(const SocketWaiter&) = delete;

    // Watches fd; Wait reports it by index.
    void Add(int fd, int index) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u32 = static_cast<uint32_t>(index);
        epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
    }
    // Waits up to timeoutMs; returns the indices of the readable sockets.
    const std::vector<int>& Wait(int timeoutMs) {
        ready_.clear();
        epoll_event events[256];
        int count = epoll_wait(epoll_, events, 256, timeoutMs);
        for (int i = 0; i < count; ++i) {
            ready_.push_back(static_cast<int>(events[i].data.u32));
        }
        return ready_;
    }

  private:
    int epoll_;
    std::vector<int> ready_;
};

}  // namespace relayload

#include <atomic>
#include <chrono>

namespace relayload {

// One client thread's loop over its share: services the clients with traffic at once, a few others in
// turn (for ENet's acknowledgements and keep-alives), and ticks every client, until stop is set.
template <typename Client, typename Stop>
void ServeShare(const std::vector<Client*>& share, const Stop& stop) {
    SocketWaiter waiter;
    for (size_t i = 0; i < share.size(); ++i) {
        waiter.Add(share[i]->Socket(), static_cast<int>(i));
    }
    size_t next = 0;
    while (!stop()) {
        const auto& ready = waiter.Wait(1);
        auto now = std::chrono::steady_clock::now();
        for (int i : ready) {
            share[i]->Service();
        }
        for (int k = 0; k < 8 && !share.empty(); ++k) {
            share[next]->Service();
            next = (next + 1) % share.size();
        }
        for (Client* client : share) {
            client->Tick(now);
        }
    }
}

}  // namespace relayload
