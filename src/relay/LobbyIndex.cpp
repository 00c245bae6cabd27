// The lobby index: joinable rooms in a list and in one ordered list per lobby-visible integer property.
#include "relay/LobbyIndex.h"

#include <algorithm>

#include "relay/RoomRegistry.h"

namespace relay {
namespace {

// A room with 3 of 4 members is joinable; the fourth takes it out.
bool Joinable(const Room& room) {
    return room.isVisible && room.isOpen && room.members.size() < room.maxPlayers;
}

}  // namespace

void LobbyIndex::Add(Room& room) {
    ++rooms_;
    for (const auto& visible : room.lobbyPropertyNames) {
        // Counted for every room, joinable or not, so Shows also knows the names shown by full or
        // closed rooms.
        ++visibleNames_[visible];
    }
    Update(room);
}

// Unlists first, while the room's properties are still there to find its entries by; afterwards no
// pointer to the room is left in the index.
void LobbyIndex::Remove(Room& room) {
    if (room.listedAsJoinable) {
        Unlist(room);
    }
    for (const auto& visible : room.lobbyPropertyNames) {
        auto it = visibleNames_.find(visible);
        // The name goes with the last room showing it, as Shows asks only whether the key exists.
        if (it != visibleNames_.end() && --it->second == 0) {
            visibleNames_.erase(it);
        }
    }
    --rooms_;
}

// Acts only when the state differs from listedAsJoinable, so repeated calls neither list a room
// twice nor search for one that is not listed.
void LobbyIndex::Update(Room& room) {
    const bool joinable = Joinable(room);
    if (joinable && !room.listedAsJoinable) {
        List(room);
    } else if (!joinable && room.listedAsJoinable) {
        Unlist(room);
    }
}

void LobbyIndex::List(Room& room) {
    room.listedAsJoinable = true;
    joinable_.push_back(&room);
    for (const auto& [name, value] : room.lobbyProperties) {
        // Properties of other types get no ordered list; rooms with them are still found through
        // joinable_.
        if (const auto* number = std::get_if<int64_t>(&value)) {
            Ordered& ordered = byValue_[name];
            const std::pair<int64_t, Room*> entry{*number, &room};
            // Inserted at its sorted place, which the binary searches in Unlist and Pick depend
            // on.
            ordered.insert(std::lower_bound(ordered.begin(), ordered.end(), entry), entry);
        }
    }
}

// Finds the entries by the values the room has now, so a listed room's lobbyProperties must not
// change: a value changed from 1500 to 1600 would leave the entry under 1500 behind.
void LobbyIndex::Unlist(Room& room) {
    room.listedAsJoinable = false;
    std::erase(joinable_, &room);
    for (const auto& [name, value] : room.lobbyProperties) {
        const auto* number = std::get_if<int64_t>(&value);
        auto it = number ? byValue_.find(name) : byValue_.end();
        if (it == byValue_.end()) {
            continue;
        }
        Ordered& ordered = it->second;
        const std::pair<int64_t, Room*> entry{*number, &room};
        auto found = std::lower_bound(ordered.begin(), ordered.end(), entry);
        if (found != ordered.end() && *found == entry) {
            ordered.erase(found);
        }
        // Last use of the list: erasing the map entry destroys it, and a later Pick for that
        // property then ends at the lookup.
        if (ordered.empty()) {
            byValue_.erase(it);
        }
    }
}

// Takes the cheapest way the filter allows: no filter draws from joinable_, no required range
// tests each joinable room, and a range narrows the candidates by binary search before any test.
Room* LobbyIndex::Pick(const Filter* filter, std::mt19937_64& random, size_t& tested) const {
    auto randomIndex = [&](size_t count) {
        // The count must not be 0, as count - 1 would wrap around; the callers check for that
        // first.
        return std::uniform_int_distribution<size_t>(0, count - 1)(random);
    };
    auto pickAmong = [&](const std::vector<Room*>& rooms) -> Room* {
        return rooms.empty() ? nullptr : rooms[randomIndex(rooms.size())];
    };
    if (filter == nullptr) {
        return pickAmong(joinable_);
    }
    std::vector<Room*> accepted;
    auto test = [&](Room* room) {
        ++tested;
        if (filter->Matches(room->lobbyProperties)) {
            accepted.push_back(room);
        }
    };
    const auto& range = filter->RequiredRange();
    if (!range) {
        std::for_each(joinable_.begin(), joinable_.end(), test);
        return pickAmong(accepted);
    }
    // Only rooms showing the property as an integer in the range can match.
    auto it = byValue_.find(range->name);
    // A reversed range is turned away here, since the searches below would give no valid
    // first-to-last span for it.
    if (it == byValue_.end() || range->low > range->high) {
        return nullptr;
    }
    const Ordered& ordered = it->second;
    // The null pointer stands before the rooms of equal value, so the search lands on the first
    // entry at range->low.
    auto first =
        std::lower_bound(ordered.begin(), ordered.end(), std::pair<int64_t, Room*>{range->low, nullptr});
    // Compares values alone, so all rooms at range->high are included. With values 1400, 1450,
    // 1500, 1600 and the range 1450 to 1550, first is at 1450 and last at 1600: two candidates.
    auto last = std::upper_bound(first, ordered.end(), range->high,
                                 [](int64_t value, const auto& entry) { return value < entry.first; });
    // Being in the range is the whole filter here, so one entry is drawn without evaluating it and
    // `tested` stays as it was.
    if (filter->IsOnlyRange()) {
        const auto count = static_cast<size_t>(last - first);
        return count == 0 ? nullptr : (first + static_cast<std::ptrdiff_t>(randomIndex(count)))->second;
    }
    std::for_each(first, last, [&](const auto& entry) { test(entry.second); });
    return pickAmong(accepted);
}

}  // namespace relay
