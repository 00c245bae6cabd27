// One lobby's rooms, with the joinable ones (visible, open, not full) ordered by each lobby-visible
// integer property, so that a join whose filter demands a range of one ("C0 BETWEEN 1450 AND 1550")
// finds its candidates without looking at the rest of the lobby.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay/Filter.h"

namespace relay {

struct Room;

class LobbyIndex {
  public:
    // A room entering the lobby, and leaving it (before it is destroyed).
    void Add(Room& room);
    void Remove(Room& room);
    // After the room's members or open flag changed: lists or unlists it as joinable.
    void Update(Room& room);

    bool Empty() const { return rooms_ == 0; }
    // True when some room of the lobby shows a property of this name lobby-visible.
    bool Shows(std::string_view name) const { return visibleNames_.contains(name); }

    // A joinable room the filter (none: any) accepts, chosen at random among all that it accepts; null
    // when there is none. `tested` counts the rooms the filter was evaluated on.
    Room* Pick(const Filter* filter, std::mt19937_64& random, size_t& tested) const;

  private:
    using Ordered = std::vector<std::pair<int64_t, Room*>>;  // sorted by value, then by room

    void List(Room& room);
    void Unlist(Room& room);

    size_t rooms_ = 0;
    std::vector<Room*> joinable_;
    std::map<std::string, Ordered, std::less<>> byValue_;   // joinable rooms by integer property
    std::map<std::string, int, std::less<>> visibleNames_;  // name -> rooms that show it
};

}  // namespace relay
