// One connection to Redis through hiredis, with short time-outs so that a store gone silent costs the
// relay's loop at most that long; it runs the lobby's script and reports failure as "no reply".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "relay/LatencyHistogram.h"

struct redisContext;

namespace relay {

// A reply of Redis, copied out of hiredis.
struct RedisReply {
    enum class Type { Nil, Integer, Text, Array, Error } type = Type::Nil;
    int64_t integer = 0;
    std::string text;  // a string, status or error
    std::vector<RedisReply> items;
};

class RedisConnection {
  public:
    // `password`, when not empty, is sent with AUTH on each connect.
    RedisConnection(std::string host, uint16_t port, std::chrono::milliseconds timeout,
                    std::string password = {});
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    bool Connected() const { return context_ != nullptr; }
    // Connects (again) and loads the script; false when Redis cannot be reached.
    bool Connect();
    // Runs the lobby script with these arguments; none when Redis could not be reached or failed (the
    // connection is then closed, for Connect to open again). An error reply of the script is a reply.
    std::optional<RedisReply> RunScript(const std::vector<std::string>& args);
    // Any command, for tests and tools; none on failure as above.
    std::optional<RedisReply> Command(const std::vector<std::string>& args);
    const std::string& LastError() const { return lastError_; }
    // Every command's time to its reply (or failure), and the commands that got no reply.
    const LatencyHistogram& Calls() const { return calls_; }
    uint64_t Failures() const { return failures_; }

  private:
    void Close(const std::string& why);

    std::string host_;
    uint16_t port_;
    std::chrono::milliseconds timeout_;
    std::string password_;
    redisContext* context_ = nullptr;
    std::string scriptSha_;
    std::string lastError_;
    LatencyHistogram calls_;
    uint64_t failures_ = 0;
};

}  // namespace relay
