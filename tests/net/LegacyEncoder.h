/*
 * Declares one encoder per message direction, each returning MessagePack bytes.
 */
#pragma once

#include "net/Protocol.h"

namespace net {
Bytes LegacyEncode(const ClientMessage& message);
Bytes LegacyEncode(const ServerMessage& message);
}  // namespace net
