// Counts how often the objects it watches are finalised. A weak reference would not do: the
// toolkit notifies those when an object is disposed (a widget destroyed), which may happen while
// references to it are still held.
#pragma once

#include <glib-object.h>

class FinalizeCounter
{
public:
    void Watch(gpointer object)
    {
        g_object_set_qdata_full(
            G_OBJECT(object), g_quark_from_static_string("finalize-counter"), this,
            [](gpointer counter) { ++static_cast<FinalizeCounter*>(counter)->count_; });
    }
    int Count() const { return count_; }

private:
    int count_ = 0;
};
