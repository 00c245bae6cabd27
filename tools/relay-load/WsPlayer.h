// The load run's players over WebSocket, a client thread's worth on one io_context.
#pragma once

#include <functional>
#include <memory>

#include "LoadPlayer.h"

namespace relayload {

class WsShare {
  public:
    WsShare();
    ~WsShare();
    WsShare(const WsShare&) = delete;
    WsShare& operator=(const WsShare&) = delete;

    // A player connecting to the relay's web port; owned by the share.
    LoadPlayer* Add(int index, int32_t rating, uint16_t port, Shared& shared, uint64_t seed);
    // Runs the connections and ticks the players until stop() is true.
    void Serve(const std::function<bool()>& stop);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace relayload
