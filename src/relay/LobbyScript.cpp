// The cluster lobby's script. Redis runs each call alone, so a pick and its seat, or the room made when
// nothing fits, happen in one step: two joins can never take the same last seat, and two searches at
// the same moment can never both make a room (the second finds the first's).
//
// Called as EVALSHA sha 0 op prefix me args...; keys under the prefix P:
//   P room:<name>          hash owner, lobby (its key L), max, n (seats taken, kept ones included),
//                          open, vis ("1"/"0"), props (JSON of the lobby-visible properties), names
//   L rooms / L names      count of the lobby's rooms / hash property name -> rooms that show it
//   L j / L z:<property>   joinable rooms (visible, open, not full): a set, and by each integer property
//   P procs                set of the relay processes known
//   P proc:<id>            its heartbeat (JSON of its address), with a time-to-live
//   P proc:<id>:at         the time (ms) of its last heartbeat, same TTL: a search skips a relay that
//                          has not beaten for a while, before its heartbeat runs out
//   P proc:<id>:stats      its counts per game version, JSON {version: [inRooms, online]}, same TTL
//   P proc:<id>:rooms      set of the rooms it holds
//   P proc:<id>:seats      sorted set token -> expiry (ms) of the seats kept for redirected clients,
//   P proc:<id>:seatrooms  and hash token -> room
//   P seat:<token>         the process that keeps the seat, with the seat's TTL: the redirecting relay
//                          gives it back when its client joins again instead of following
//   P code:<code>          the private room of that code; such a room's hash also holds code and ver
//                          (its game version) and it is in no lobby's sets or counts
#include "relay/LobbyScript.h"

namespace relay {

// Helpers come first, then the branch on op. The seat count n, the open flag and the sets j and z:
// must agree, so code changing n or open calls relist afterwards. relist judges the table r, not
// the hash, so r needs the new value first: with max 4 and n 3, take raises both to 4 and relist
// then drops the room. removeRoom sets r.open to '0' for the same reason. For another relay's
// room, take also records the token with its expiry; claim or releaseSeat clears it, and only
// releaseSeat lowers n again. pick retries at most 64 times.
const char* const LOBBY_SCRIPT = R"lua(
local op, P, me = ARGV[1], ARGV[2], ARGV[3]

local function roomKey(name) return P .. 'room:' .. name end
local function procKey(id) return P .. 'proc:' .. id end
local function nowMs()
  local t = redis.call('TIME')
  return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
end

-- The filter tree of FilterTree.cpp, evaluated as Filter::Matches does.
local function textOrder(a, b)
  if a == b then return 0 end
  for i = 1, math.min(#a, #b) do
    local x, y = string.byte(a, i), string.byte(b, i)
    if x ~= y then return x < y and -1 or 1 end
  end
  return #a < #b and -1 or 1
end
local function order(a, b)
  if a == nil or b == nil or type(a) ~= type(b) then return nil end
  if type(a) == 'number' then
    if a < b then return -1 elseif a > b then return 1 else return 0 end
  end
  if type(a) ~= 'string' then return nil end
  return textOrder(a, b)
end
local function value(o, props)
  if type(o) == 'table' then return props[o.p] end
  return o
end
local function eval(t, props)
  local k = t[1]
  if k == '|' then
    for i = 2, #t do if eval(t[i], props) then return true end end
    return false
  elseif k == '&' then
    for i = 2, #t do if not eval(t[i], props) then return false end end
    return true
  elseif k == '!' then return not eval(t[2], props)
  elseif k == 'k' then return t[2]
  elseif k == 'B' then
    local v = value(t[2], props)
    local low, high = order(v, value(t[3], props)), order(v, value(t[4], props))
    return low ~= nil and high ~= nil and low >= 0 and high <= 0
  end
  local o = order(value(t[2], props), value(t[3], props))
  if o == nil then return false end
  if k == '=' then return o == 0 elseif k == '<>' then return o ~= 0
  elseif k == '<' then return o < 0 elseif k == '<=' then return o <= 0
  elseif k == '>' then return o > 0 end
  return o >= 0
end

local function readRoom(name)
  local f = redis.call('HGETALL', roomKey(name))
  if #f == 0 then return nil end
  local r = {}
  for i = 1, #f, 2 do r[f[i]] = f[i + 1] end
  return r
end
local function joinable(r)
  return r.vis == '1' and r.open == '1' and tonumber(r.n) < tonumber(r.max)
end
local function relist(name, r)
  local L, add = r.lobby, joinable(r)
  if add then redis.call('SADD', L .. 'j', name) else redis.call('SREM', L .. 'j', name) end
  for k, v in pairs(cjson.decode(r.props)) do
    if type(v) == 'number' then
      if add then redis.call('ZADD', L .. 'z:' .. k, v, name) else redis.call('ZREM', L .. 'z:' .. k, name) end
    end
  end
end
local function addRoom(name, owner, L, max, n, open, vis, props, names)
  redis.call('HSET', roomKey(name), 'owner', owner, 'lobby', L, 'max', max, 'n', n, 'open', open, 'vis', vis,
             'props', props, 'names', names)
  for _, k in ipairs(cjson.decode(names)) do redis.call('HINCRBY', L .. 'names', k, 1) end
  redis.call('INCR', L .. 'rooms')
  redis.call('SADD', procKey(owner) .. ':rooms', name)
  relist(name, readRoom(name))
end
-- A private room: found by its code alone, so it stays out of the lobby's sets and counts.
local function addPrivate(name, owner, L, max, n, open, code, ver)
  redis.call('HSET', roomKey(name), 'owner', owner, 'lobby', L, 'max', max, 'n', n, 'open', open, 'vis', '0',
             'props', '{}', 'names', '[]', 'code', code, 'ver', ver)
  redis.call('SET', P .. 'code:' .. code, name)
  redis.call('SADD', procKey(owner) .. ':rooms', name)
end
local function removeRoom(name, r)
  if r.code then
    redis.call('DEL', P .. 'code:' .. r.code)
    redis.call('SREM', procKey(r.owner) .. ':rooms', name)
    redis.call('DEL', roomKey(name))
    return
  end
  r.open = '0'
  relist(name, r)
  local L = r.lobby
  for _, k in ipairs(cjson.decode(r.names)) do
    if redis.call('HINCRBY', L .. 'names', k, -1) <= 0 then redis.call('HDEL', L .. 'names', k) end
  end
  if redis.call('DECR', L .. 'rooms') <= 0 then redis.call('DEL', L .. 'rooms') end
  redis.call('SREM', procKey(r.owner) .. ':rooms', name)
  redis.call('DEL', roomKey(name))
end
-- Everything of a process in the lobby (its heartbeat aside).
local function forgetProc(id)
  local K = procKey(id)
  for _, name in ipairs(redis.call('SMEMBERS', K .. ':rooms')) do
    local r = readRoom(name)
    if r then removeRoom(name, r) end
  end
  redis.call('DEL', K .. ':rooms', K .. ':seats', K .. ':seatrooms', K .. ':stats', K .. ':at')
  redis.call('SREM', P .. 'procs', id)
end
-- One seat of the room is free again.
local function freeSeat(name, r)
  r.n = tostring(redis.call('HINCRBY', roomKey(name), 'n', -1))
  relist(name, r)
end
-- A seat the owner keeps goes back to its room (unused, claimed too late, or given back).
local function releaseSeat(token, owner)
  local K = procKey(owner)
  local name = redis.call('HGET', K .. ':seatrooms', token)
  redis.call('ZREM', K .. ':seats', token)
  redis.call('HDEL', K .. ':seatrooms', token)
  redis.call('DEL', P .. 'seat:' .. token)
  local r = name and readRoom(name)
  if r then freeSeat(name, r) end
end

-- Whether the owner's last heartbeat is at most maxAge ms old (a process without the time beats in an
-- older way: taken as fresh). Its rooms stay listed: a late beat may be a stall, not a death.
local beats = {}
local function beatsRecently(owner, maxAge)
  if owner == me or not maxAge then return true end
  if beats[owner] == nil then
    local at = tonumber(redis.call('GET', procKey(owner) .. ':at'))
    beats[owner] = at == nil or nowMs() - at <= maxAge
  end
  return beats[owner]
end

-- A joinable room the filter (false: none) accepts, at random among all it accepts; rooms of processes
-- gone silent are removed on the way, and those of a process late with its heartbeat are passed over.
local function pick(L, f, maxAge)
  local wide = false  -- after a random pick was passed over: every candidate
  for _ = 1, 64 do
    local candidates
    if not f then
      if wide then
        candidates = redis.call('SMEMBERS', L .. 'j')
      else
        local name = redis.call('SRANDMEMBER', L .. 'j')
        if not name then return nil end
        candidates = {name}
      end
    elseif f.range then
      local z, low, high = L .. 'z:' .. f.range[1], f.range[2], f.range[3]
      if f.only and not wide then
        local count = redis.call('ZCOUNT', z, low, high)
        if count == 0 then return nil end
        candidates = redis.call('ZRANGEBYSCORE', z, low, high, 'LIMIT', math.random(count) - 1, 1)
      else
        candidates = redis.call('ZRANGEBYSCORE', z, low, high)
      end
    else
      candidates = redis.call('SMEMBERS', L .. 'j')
    end
    local accepted, dead, late = {}, false, false
    for _, name in ipairs(candidates) do
      local r = readRoom(name)
      if r and r.owner ~= me and redis.call('EXISTS', procKey(r.owner)) == 0 then
        removeRoom(name, r)
        dead = true
      elseif r and not beatsRecently(r.owner, maxAge) then
        late = true
      elseif r and (not f or f.only or eval(f.tree, cjson.decode(r.props))) then
        accepted[#accepted + 1] = {name, r}
      end
    end
    if #accepted > 0 then return accepted[math.random(#accepted)] end
    if late and not wide and (not f or (f.range and f.only)) then
      wide = true  -- the random pick passed over a room: list them all
    elseif not dead then
      return nil
    end
  end
  return nil
end

-- Takes a seat of the room for the joining client: here, or kept for it at the owner, to be claimed.
local function take(name, r, q)
  r.n = tostring(redis.call('HINCRBY', roomKey(name), 'n', 1))
  relist(name, r)
  if r.owner == me then return {'joined', name} end
  local K = procKey(r.owner)
  redis.call('ZADD', K .. ':seats', nowMs() + q.seatTtl, q.token)
  redis.call('HSET', K .. ':seatrooms', q.token, name)
  redis.call('SET', P .. 'seat:' .. q.token, r.owner, 'PX', q.seatTtl)
  return {'redirect', name, redis.call('GET', K)}
end

local function newName(c)
  local seq, name = c.seq, nil
  repeat
    name = c.prefix .. seq
    seq = seq + 1
  until redis.call('EXISTS', roomKey(name)) == 0
  return name
end

local function create(L, c)
  local name = c.name
  if name then
    if redis.call('EXISTS', roomKey(name)) == 1 then return {'refused', 15, 'a room of that name exists'} end
  else
    local seq = c.seq
    repeat
      name = c.prefix .. seq
      seq = seq + 1
    until redis.call('EXISTS', roomKey(name)) == 0
  end
  addRoom(name, me, L, c.max, 1, c.open, c.vis, cjson.encode(c.props), cjson.encode(c.names))
  return {'created', name}
end

if op == 'create' then
  local q = cjson.decode(ARGV[4])
  return create(q.lobby, q.room)
elseif op == 'join' then
  local q = cjson.decode(ARGV[4])
  math.randomseed(tonumber(ARGV[5]))
  local L = q.lobby
  if q.names then
    -- A random join is told when the lobby is empty or shows no property of a name its filter uses.
    if redis.call('EXISTS', L .. 'rooms') == 0 then return {'refused', 10, 'no room in this lobby'} end
    for _, k in ipairs(q.names) do
      if redis.call('HEXISTS', L .. 'names', k) == 0 then
        return {'refused', 12, "the filter names '" .. k .. "', which no room of this lobby shows"}
      end
    end
  end
  for _, f in ipairs(q.filters) do
    local found = pick(L, f ~= cjson.null and f, q.maxAge)
    if found then return take(found[1], found[2], q) end
  end
  if q.room then
    if q.room.full then return {'refused', 13, 'the relay holds its maximum of rooms'} end
    return create(L, q.room)
  end
  return {'refused', 10, 'no open room fits the join'}
elseif op == 'private' then
  local q = cjson.decode(ARGV[4])
  if redis.call('EXISTS', P .. 'code:' .. q.code) == 1 then return {'taken'} end
  local name = newName(q.room)
  addPrivate(name, me, q.lobby, q.room.max, 1, '1', q.code, q.ver)
  return {'created', name}
elseif op == 'code' then
  local q = cjson.decode(ARGV[4])
  local unknown = {'refused', 25, 'no room has that code'}
  local name = redis.call('GET', P .. 'code:' .. q.code)
  if not name then return unknown end
  local r = readRoom(name)
  if not r then
    redis.call('DEL', P .. 'code:' .. q.code)
    return unknown
  end
  if r.owner ~= me and redis.call('EXISTS', procKey(r.owner)) == 0 then
    removeRoom(name, r)
    return unknown
  end
  if r.ver ~= q.ver then return unknown end
  if not beatsRecently(r.owner, q.maxAge) then return {'refused', 17, 'the relay of that room is not answering'} end
  if r.open ~= '1' or tonumber(r.n) >= tonumber(r.max) then return {'refused', 26, 'the room of that code is full'} end
  return take(name, r, q)
elseif op == 'claim' then
  local K, token = procKey(me), ARGV[4]
  local name = redis.call('HGET', K .. ':seatrooms', token)
  if not name then return {'refused', 18, 'no seat is kept for that token'} end
  local expires = tonumber(redis.call('ZSCORE', K .. ':seats', token))
  if not expires or expires < nowMs() then
    releaseSeat(token, me)
    return {'refused', 18, 'the seat kept for that token has expired'}
  end
  redis.call('ZREM', K .. ':seats', token)
  redis.call('HDEL', K .. ':seatrooms', token)
  redis.call('DEL', P .. 'seat:' .. token)
  return {'claimed', name}
elseif op == 'giveback' then
  -- The redirecting relay's client joined again instead of following: its seat is free at once.
  local owner = redis.call('GET', P .. 'seat:' .. ARGV[4])
  if owner then releaseSeat(ARGV[4], owner) end
  return 1
elseif op == 'release' then
  -- A claimed seat that could not be taken after all (the room went away here, or another version).
  local r = readRoom(ARGV[4])
  if r and r.owner == me then freeSeat(ARGV[4], r) end
  return 1
elseif op == 'leave' then
  local name = ARGV[4]
  local r = readRoom(name)
  if not r or r.owner ~= me then return 0 end
  if tonumber(ARGV[5]) == 0 then removeRoom(name, r) else freeSeat(name, r) end
  return 1
elseif op == 'open' then
  local name = ARGV[4]
  local r = readRoom(name)
  if not r or r.owner ~= me then return 0 end
  r.open = ARGV[5]
  redis.call('HSET', roomKey(name), 'open', r.open)
  relist(name, r)
  return 1
elseif op == 'beat' then
  -- The heartbeat: this process's address and counts; kept seats past their time go back; processes gone
  -- silent leave the lobby with their rooms; the others' counts are summed.
  local ttl = tonumber(ARGV[5])
  local existed = redis.call('EXISTS', procKey(me))
  redis.call('SET', procKey(me), ARGV[4], 'PX', ttl)
  redis.call('SET', procKey(me) .. ':stats', ARGV[6], 'PX', ttl)
  redis.call('SET', procKey(me) .. ':at', nowMs(), 'PX', ttl)
  redis.call('SADD', P .. 'procs', me)
  for _, token in ipairs(redis.call('ZRANGEBYSCORE', procKey(me) .. ':seats', '-inf', nowMs())) do
    releaseSeat(token, me)
  end
  local totals, live = {}, 1
  for _, id in ipairs(redis.call('SMEMBERS', P .. 'procs')) do
    if id ~= me then
      if redis.call('EXISTS', procKey(id)) == 0 then
        forgetProc(id)
      else
        live = live + 1
        local s = redis.call('GET', procKey(id) .. ':stats')
        if s then
          for version, c in pairs(cjson.decode(s)) do
            local t = totals[version] or {0, 0}
            t[1], t[2] = t[1] + c[1], t[2] + c[2]
            totals[version] = t
          end
        end
      end
    end
  end
  if next(totals) == nil then return {existed, '{}', live} end
  return {existed, cjson.encode(totals), live}
elseif op == 'publish' then
  -- After Redis came back (or lost this process): the lobby gets this process's rooms as they are now.
  forgetProc(me)
  redis.call('SADD', P .. 'procs', me)
  local taken = {}
  for _, r in ipairs(cjson.decode(ARGV[4])) do
    if redis.call('EXISTS', roomKey(r.name)) == 1 or (r.code and redis.call('EXISTS', P .. 'code:' .. r.code) == 1) then
      taken[#taken + 1] = r.name
    elseif r.code then
      addPrivate(r.name, me, r.lobby, r.max, r.n, r.open, r.code, r.ver)
    else
      addRoom(r.name, me, r.lobby, r.max, r.n, r.open, r.vis, cjson.encode(r.props), cjson.encode(r.names))
    end
  end
  return taken
end
return redis.error_reply('unknown lobby operation ' .. tostring(op))
)lua";

}  // namespace relay
