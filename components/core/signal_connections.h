// The signal connections a component made, cut together when it goes.
#pragma once

#include <glib-object.h>

#include <memory>
#include <vector>

namespace components {

class TSignalConnections
{
public:
    TSignalConnections() = default;
    TSignalConnections(const TSignalConnections&) = delete;
    TSignalConnections& operator=(const TSignalConnections&) = delete;
    ~TSignalConnections() { DisconnectAll(); }

    // Keeps the handler `id` connected on `instance`. The instance is watched: one finalised
    // before the list is emptied has no handlers left to cut.
    void Add(gpointer instance, gulong id);
    // Disconnects every handler still connected, newest first, and empties the list.
    void DisconnectAll();
    std::size_t Size() const { return connections_.size(); }

private:
    struct TConnection
    {
        gpointer instance;
        gulong id;
    };

    // Each connection at a fixed address: the instance's weak pointer refers to its field.
    std::vector<std::unique_ptr<TConnection>> connections_;
};

} // namespace components
