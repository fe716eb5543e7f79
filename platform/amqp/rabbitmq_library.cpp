/*
 * Loads the RabbitMQ C client at run time and fills a table of pointers to its functions and
 * constants. The worker makes its library calls through that table, which connect() fetches and
 * stores in the Connection. The table is built on the first request and shared by all workers in
 * the process.
 */
#include "platform/amqp/rabbitmq_library.h"

#include "platform/async/lazy_library.h"

namespace platform {

// May return null, which connect() turns into a failed reply, so callers must test the result
// before using the table.
const RabbitmqLibrary* RabbitmqLibrary::get() {
    // A function-local static is initialised once, even when several worker threads arrive
    // together; the others wait for the first. A null result is kept too, so a failed load is not
    // tried again while the process runs.
    static const RabbitmqLibrary* const library =
        openLazyLibrary<RabbitmqLibrary>(TALVANO_RABBITMQ_LIBRARY, [](void* handle, RabbitmqLibrary& l) {
            // The chain stops at the first name that fails to bind and returns false. A new
            // function for the worker needs an entry here as well. The last two entries are data,
            // not functions, which is why the worker dereferences them.
            return bindSymbol(handle, "amqp_new_connection", l.newConnection) &&
                   bindSymbol(handle, "amqp_destroy_connection", l.destroyConnection) &&
                   bindSymbol(handle, "amqp_tcp_socket_new", l.tcpSocketNew) &&
                   bindSymbol(handle, "amqp_ssl_socket_new", l.sslSocketNew) &&
                   bindSymbol(handle, "amqp_ssl_socket_set_verify_peer", l.sslSocketSetVerifyPeer) &&
                   bindSymbol(handle, "amqp_ssl_socket_set_verify_hostname", l.sslSocketSetVerifyHostname) &&
                   bindSymbol(handle, "amqp_ssl_socket_set_cacert", l.sslSocketSetCacert) &&
                   bindSymbol(handle, "amqp_socket_open_noblock", l.socketOpenNoblock) &&
                   bindSymbol(handle, "amqp_set_handshake_timeout", l.setHandshakeTimeout) &&
                   bindSymbol(handle, "amqp_set_rpc_timeout", l.setRpcTimeout) &&
                   bindSymbol(handle, "amqp_login", l.login) &&
                   bindSymbol(handle, "amqp_get_rpc_reply", l.getRpcReply) &&
                   bindSymbol(handle, "amqp_error_string2", l.errorString) &&
                   bindSymbol(handle, "amqp_send_method", l.sendMethod) &&
                   bindSymbol(handle, "amqp_channel_open", l.channelOpen) &&
                   bindSymbol(handle, "amqp_channel_close", l.channelClose) &&
                   bindSymbol(handle, "amqp_connection_close", l.connectionClose) &&
                   bindSymbol(handle, "amqp_queue_declare", l.queueDeclare) &&
                   bindSymbol(handle, "amqp_queue_bind", l.queueBind) &&
                   bindSymbol(handle, "amqp_queue_delete", l.queueDelete) &&
                   bindSymbol(handle, "amqp_exchange_declare", l.exchangeDeclare) &&
                   bindSymbol(handle, "amqp_basic_consume", l.basicConsume) &&
                   bindSymbol(handle, "amqp_basic_cancel", l.basicCancel) &&
                   bindSymbol(handle, "amqp_frames_enqueued", l.framesEnqueued) &&
                   bindSymbol(handle, "amqp_data_in_buffer", l.dataInBuffer) &&
                   bindSymbol(handle, "amqp_get_sockfd", l.getSockfd) &&
                   bindSymbol(handle, "amqp_maybe_release_buffers", l.maybeReleaseBuffers) &&
                   bindSymbol(handle, "amqp_consume_message", l.consumeMessage) &&
                   bindSymbol(handle, "amqp_destroy_envelope", l.destroyEnvelope) &&
                   bindSymbol(handle, "amqp_simple_wait_frame_noblock", l.simpleWaitFrameNoblock) &&
                   bindSymbol(handle, "amqp_empty_table", l.emptyTable) &&
                   bindSymbol(handle, "amqp_empty_bytes", l.emptyBytes);
        });
    return library;
}

} // namespace platform
