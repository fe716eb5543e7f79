#include "platform/amqp/rabbitmq_library.h"

#include <dlfcn.h>

namespace platform {

namespace {

template <typename Entry> bool bind(void* handle, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(dlsym(handle, name));
    return entry != nullptr;
}

const RabbitmqLibrary* load() {
    void* handle = dlopen(TALVANO_RABBITMQ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return nullptr;
    }
    static RabbitmqLibrary library;
    RabbitmqLibrary& l = library;
    const bool bound =
        bind(handle, "amqp_new_connection", l.newConnection) &&
        bind(handle, "amqp_destroy_connection", l.destroyConnection) &&
        bind(handle, "amqp_tcp_socket_new", l.tcpSocketNew) &&
        bind(handle, "amqp_ssl_socket_new", l.sslSocketNew) &&
        bind(handle, "amqp_ssl_socket_set_verify_peer", l.sslSocketSetVerifyPeer) &&
        bind(handle, "amqp_ssl_socket_set_verify_hostname", l.sslSocketSetVerifyHostname) &&
        bind(handle, "amqp_ssl_socket_set_cacert", l.sslSocketSetCacert) &&
        bind(handle, "amqp_socket_open_noblock", l.socketOpenNoblock) &&
        bind(handle, "amqp_set_handshake_timeout", l.setHandshakeTimeout) &&
        bind(handle, "amqp_set_rpc_timeout", l.setRpcTimeout) && bind(handle, "amqp_login", l.login) &&
        bind(handle, "amqp_get_rpc_reply", l.getRpcReply) &&
        bind(handle, "amqp_error_string2", l.errorString) && bind(handle, "amqp_send_method", l.sendMethod) &&
        bind(handle, "amqp_channel_open", l.channelOpen) &&
        bind(handle, "amqp_channel_close", l.channelClose) &&
        bind(handle, "amqp_connection_close", l.connectionClose) &&
        bind(handle, "amqp_queue_declare", l.queueDeclare) && bind(handle, "amqp_queue_bind", l.queueBind) &&
        bind(handle, "amqp_queue_delete", l.queueDelete) &&
        bind(handle, "amqp_exchange_declare", l.exchangeDeclare) &&
        bind(handle, "amqp_basic_consume", l.basicConsume) &&
        bind(handle, "amqp_basic_cancel", l.basicCancel) &&
        bind(handle, "amqp_frames_enqueued", l.framesEnqueued) &&
        bind(handle, "amqp_data_in_buffer", l.dataInBuffer) && bind(handle, "amqp_get_sockfd", l.getSockfd) &&
        bind(handle, "amqp_maybe_release_buffers", l.maybeReleaseBuffers) &&
        bind(handle, "amqp_consume_message", l.consumeMessage) &&
        bind(handle, "amqp_destroy_envelope", l.destroyEnvelope) &&
        bind(handle, "amqp_simple_wait_frame_noblock", l.simpleWaitFrameNoblock) &&
        bind(handle, "amqp_empty_table", l.emptyTable) && bind(handle, "amqp_empty_bytes", l.emptyBytes);
    return bound ? &library : nullptr;
}

} // namespace

const RabbitmqLibrary* RabbitmqLibrary::get() {
    static const RabbitmqLibrary* const library = load();
    return library;
}

} // namespace platform
