// hiredis behind a small synchronous interface.
#include "relay/RedisConnection.h"

#include <hiredis.h>
#include <sys/time.h>

#include <utility>

#include "relay/LobbyScript.h"

namespace relay {
namespace {

// Connect opens the link, authenticates if there is a password, loads the lobby script and keeps
// the hash Redis returns; RunScript then calls the script by that hash. All of them send through
// Command, which turns hiredis's reply into a RedisReply of our own. An empty optional means no
// reply and a closed connection, and later commands stay empty until Connect is called again. An
// error sent by Redis is an ordinary reply of type Error and leaves the connection open.
RedisReply Copy(const redisReply* reply) {
    RedisReply copy;
    switch (reply->type) {
        case REDIS_REPLY_INTEGER:
            copy.type = RedisReply::Type::Integer;
            copy.integer = reply->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
            copy.type = RedisReply::Type::Text;
            // Taken by length, so text with zero bytes in it arrives whole.
            copy.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ERROR:
            copy.type = RedisReply::Type::Error;
            copy.text.assign(reply->str, reply->len);
            break;
        case REDIS_REPLY_ARRAY:
            copy.type = RedisReply::Type::Array;
            for (size_t i = 0; i < reply->elements; ++i) {
                copy.items.push_back(Copy(reply->element[i]));
            }
            break;
        // Nil and other reply types keep the type a new RedisReply starts with.
        default:
            break;
    }
    return copy;
}

timeval ToTimeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    // Only the remainder goes here, as microseconds must stay below a million: 1500 ms becomes 1 s
    // and 500000 us.
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

RedisConnection::RedisConnection(std::string host, uint16_t port, std::chrono::milliseconds timeout,
                                 std::string password)
    : host_(std::move(host)), port_(port), timeout_(timeout), password_(std::move(password)) {}

RedisConnection::~RedisConnection() {
    if (context_ != nullptr) {
        redisFree(context_);
    }
}

void RedisConnection::Close(const std::string& why) {
    // The reason is stored before the context is freed. Callers may pass the context's errstr,
    // which has already been copied into a string by then.
    lastError_ = why;
    if (context_ != nullptr) {
        redisFree(context_);
        context_ = nullptr;
    }
}

bool RedisConnection::Connect() {
    // Drops any earlier connection but leaves the last error as it was.
    Close(lastError_);
    context_ = redisConnectWithTimeout(host_.c_str(), port_, ToTimeval(timeout_));
    if (context_ == nullptr || context_->err != 0) {
        Close(context_ != nullptr ? context_->errstr : "cannot allocate a Redis context");
        return false;
    }
    // The timeout given at connecting covers only that step; this one covers the commands.
    redisSetTimeout(context_, ToTimeval(timeout_));
    if (!password_.empty()) {
        // Must come first, since a server with a password refuses other commands until then.
        auto auth = Command({"AUTH", password_});
        if (!auth || auth->type == RedisReply::Type::Error) {
            // Without a reply Command has already closed and noted the reason, so lastError_ is
            // passed back to keep it.
            Close(auth ? "AUTH: " + auth->text : lastError_);
            return false;
        }
    }
    auto loaded = Command({"SCRIPT", "LOAD", LOBBY_SCRIPT});
    if (!loaded || loaded->type != RedisReply::Type::Text) {
        Close(loaded ? "SCRIPT LOAD: " + loaded->text : lastError_);
        return false;
    }
    scriptSha_ = loaded->text;
    return true;
}

std::optional<RedisReply> RedisConnection::Command(const std::vector<std::string>& args) {
    if (context_ == nullptr) {
        return std::nullopt;
    }
    // Pointers into args with explicit lengths: spaces and zero bytes in an argument need no
    // quoting.
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const auto& arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    const auto start = std::chrono::steady_clock::now();
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(context_, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    // Observed before the reply is checked, so calls that failed or timed out count as well.
    calls_.Observe(std::chrono::steady_clock::now() - start);
    if (reply == nullptr) {
        ++failures_;
        // hiredis cannot reuse a context after such an error, so it is closed here.
        Close(context_->errstr[0] != '\0' ? context_->errstr : "no reply");
        return std::nullopt;
    }
    RedisReply copy = Copy(reply);
    freeReplyObject(reply);
    return copy;
}

std::optional<RedisReply> RedisConnection::RunScript(const std::vector<std::string>& args) {
    // "0" says that no keys are declared, so the script receives everything in args as ARGV.
    std::vector<std::string> command{"EVALSHA", scriptSha_, "0"};
    command.insert(command.end(), args.begin(), args.end());
    auto reply = Command(command);
    // NOSCRIPT means the script did not run, so sending it again cannot apply a change twice. A
    // missing reply does not tell whether it ran, and is not retried.
    if (reply && reply->type == RedisReply::Type::Error && reply->text.rfind("NOSCRIPT", 0) == 0) {
        // Redis forgot its scripts (SCRIPT FLUSH) without losing the connection: load it again.
        if (!Connect()) {
            return std::nullopt;
        }
        command[1] = scriptSha_;
        // Tried once more only; a second NOSCRIPT goes back to the caller as an Error reply.
        reply = Command(command);
    }
    return reply;
}

}  // namespace relay
