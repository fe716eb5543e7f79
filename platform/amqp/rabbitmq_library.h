#pragma once

#if __has_include(<rabbitmq-c/amqp.h>)
#include <rabbitmq-c/amqp.h>
#include <rabbitmq-c/ssl_socket.h>
#include <rabbitmq-c/tcp_socket.h>
#else
#include <amqp.h>
#include <amqp_ssl_socket.h>
#include <amqp_tcp_socket.h>
#endif

namespace platform {

// The entry points of librabbitmq that the broker worker uses, bound by name when its first
// connection is made: the library and the TLS libraries under it are mapped only by a process
// that talks to a broker.
struct RabbitmqLibrary {
    decltype(&::amqp_new_connection) newConnection = nullptr;
    decltype(&::amqp_destroy_connection) destroyConnection = nullptr;
    decltype(&::amqp_tcp_socket_new) tcpSocketNew = nullptr;
    decltype(&::amqp_ssl_socket_new) sslSocketNew = nullptr;
    decltype(&::amqp_ssl_socket_set_verify_peer) sslSocketSetVerifyPeer = nullptr;
    decltype(&::amqp_ssl_socket_set_verify_hostname) sslSocketSetVerifyHostname = nullptr;
    decltype(&::amqp_ssl_socket_set_cacert) sslSocketSetCacert = nullptr;
    decltype(&::amqp_socket_open_noblock) socketOpenNoblock = nullptr;
    decltype(&::amqp_set_handshake_timeout) setHandshakeTimeout = nullptr;
    decltype(&::amqp_set_rpc_timeout) setRpcTimeout = nullptr;
    decltype(&::amqp_login) login = nullptr;
    decltype(&::amqp_get_rpc_reply) getRpcReply = nullptr;
    decltype(&::amqp_error_string2) errorString = nullptr;
    decltype(&::amqp_send_method) sendMethod = nullptr;
    decltype(&::amqp_channel_open) channelOpen = nullptr;
    decltype(&::amqp_channel_close) channelClose = nullptr;
    decltype(&::amqp_connection_close) connectionClose = nullptr;
    decltype(&::amqp_queue_declare) queueDeclare = nullptr;
    decltype(&::amqp_queue_bind) queueBind = nullptr;
    decltype(&::amqp_queue_delete) queueDelete = nullptr;
    decltype(&::amqp_exchange_declare) exchangeDeclare = nullptr;
    decltype(&::amqp_basic_consume) basicConsume = nullptr;
    decltype(&::amqp_basic_cancel) basicCancel = nullptr;
    decltype(&::amqp_frames_enqueued) framesEnqueued = nullptr;
    decltype(&::amqp_data_in_buffer) dataInBuffer = nullptr;
    decltype(&::amqp_get_sockfd) getSockfd = nullptr;
    decltype(&::amqp_maybe_release_buffers) maybeReleaseBuffers = nullptr;
    decltype(&::amqp_consume_message) consumeMessage = nullptr;
    decltype(&::amqp_destroy_envelope) destroyEnvelope = nullptr;
    decltype(&::amqp_simple_wait_frame_noblock) simpleWaitFrameNoblock = nullptr;
    const amqp_table_t* emptyTable = nullptr;
    const amqp_bytes_t* emptyBytes = nullptr;

    // Opened once, never closed; nothing when the library or one of its entry points is missing.
    static const RabbitmqLibrary* get();
};

} // namespace platform
