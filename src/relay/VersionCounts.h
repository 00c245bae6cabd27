// The counts of one process's players per game version: online (said Hello) and in rooms.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "net/Protocol.h"

namespace relay {

class VersionCounts {
  public:
    void Online(const std::string& gameVersion) { ++counts_[gameVersion].playersOnline; }
    void Offline(const std::string& gameVersion) {
        auto it = counts_.find(gameVersion);
        if (it != counts_.end() && --it->second.playersOnline == 0 && it->second.playersInRooms == 0) {
            counts_.erase(it);
        }
    }
    // A member entered or left a room of the game version.
    void Entered(const std::string& gameVersion) { ++counts_[gameVersion].playersInRooms; }
    void Left(const std::string& gameVersion) {
        auto it = counts_.find(gameVersion);
        if (it != counts_.end() && --it->second.playersInRooms == 0 && it->second.playersOnline == 0) {
            counts_.erase(it);
        }
    }
    net::Stats For(const std::string& gameVersion) const {
        auto it = counts_.find(gameVersion);
        return it == counts_.end() ? net::Stats{} : it->second;
    }
    const std::unordered_map<std::string, net::Stats>& All() const { return counts_; }

  private:
    std::unordered_map<std::string, net::Stats> counts_;
};

}  // namespace relay
