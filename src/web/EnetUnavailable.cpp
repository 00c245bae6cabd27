// ENet for the web build, where a page cannot open UDP sockets: enet_initialize fails, so the relay
// client says it cannot connect, and nothing else is ever called. Online play from the browser
// needs the relay's WebSocket transport instead.
#include <enet/enet.h>

extern "C" {

int enet_initialize(void) {
    return -1;
}
void enet_deinitialize(void) {}
ENetHost* enet_host_create(const ENetAddress*, size_t, size_t, enet_uint32, enet_uint32) {
    return nullptr;
}
void enet_host_destroy(ENetHost*) {}
ENetPeer* enet_host_connect(ENetHost*, const ENetAddress*, size_t, enet_uint32) {
    return nullptr;
}
int enet_host_service(ENetHost*, ENetEvent*, enet_uint32) {
    return -1;
}
void enet_host_flush(ENetHost*) {}
ENetPacket* enet_packet_create(const void*, size_t, enet_uint32) {
    return nullptr;
}
void enet_packet_destroy(ENetPacket*) {}
void enet_peer_disconnect_later(ENetPeer*, enet_uint32) {}
void enet_peer_disconnect_now(ENetPeer*, enet_uint32) {}
void enet_peer_reset(ENetPeer*) {}
int enet_peer_send(ENetPeer*, enet_uint8, ENetPacket*) {
    return -1;
}
void enet_peer_timeout(ENetPeer*, enet_uint32, enet_uint32, enet_uint32) {}
int enet_address_set_host_ip(ENetAddress*, const char*) {
    return -1;
}
}
