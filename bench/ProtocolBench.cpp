// The relay's most frequent messages through the protocol's codec: an event with a game state's JSON
// text, encoded as the server relays it and decoded as the client receives it.
#include <benchmark/benchmark.h>

#include "net/Protocol.h"

namespace {

net::Event SampleEvent() {
    std::string state(600, 'x');  // about the size of a game state's JSON text
    return net::Event{1, nlohmann::json::array({state}), 2};
}

void EncodeEvent(benchmark::State& state) {
    net::ServerMessage event{SampleEvent()};
    for (auto _ : state) {
        benchmark::DoNotOptimize(net::Encode(event));
    }
}
BENCHMARK(EncodeEvent);

void DecodeEvent(benchmark::State& state) {
    net::Bytes bytes = net::Encode(net::ServerMessage{SampleEvent()});
    for (auto _ : state) {
        benchmark::DoNotOptimize(net::DecodeServerMessage(bytes));
    }
}
BENCHMARK(DecodeEvent);

void DecodeRaiseEvent(benchmark::State& state) {
    net::Bytes bytes = net::Encode(net::ClientMessage{net::RaiseEvent{1, SampleEvent().content}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(net::DecodeClientMessage(bytes));
    }
}
BENCHMARK(DecodeRaiseEvent);

}  // namespace

BENCHMARK_MAIN();
