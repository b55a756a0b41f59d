#include "components/core/signal_connections.h"

namespace components {

void TSignalConnections::Add(gpointer instance, gulong id)
{
    auto connection = std::make_unique<TConnection>(TConnection{instance, id});
    // GObject sets this field to null when the instance goes, which is what DisconnectAll tests.
    g_object_add_weak_pointer(G_OBJECT(instance), &connection->instance);
    connections_.push_back(std::move(connection));
}

void TSignalConnections::DisconnectAll()
{
    while (!connections_.empty()) {
        // Off the list before the handler is cut, so code run by the disconnection finds the list
        // consistent.
        const std::unique_ptr<TConnection> connection = std::move(connections_.back());
        connections_.pop_back();
        if (!connection->instance)
            continue;
        // Must come before the connection is freed, or GObject would later write null into freed
        // memory.
        g_object_remove_weak_pointer(G_OBJECT(connection->instance), &connection->instance);
        // A widget's destruction cuts its handlers itself.
        if (g_signal_handler_is_connected(connection->instance, connection->id))
            g_signal_handler_disconnect(connection->instance, connection->id);
    }
}

} // namespace components
