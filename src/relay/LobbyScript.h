// The Lua script that keeps a cluster's lobby in Redis: every change of the shared lobby is one call of
// it, run by Redis as one atomic step. LobbyScript.cpp holds the script and describes its keys.
#pragma once

namespace relay {

extern const char* const LOBBY_SCRIPT;

}  // namespace relay
