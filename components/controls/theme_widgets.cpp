#include "components/controls/theme_widgets.h"

#include "components/controls/controls_state.h"

namespace components {

GtkWidget* ToolButtonStyleWidget()
{
    TControlsState& state = ControlsState();
    if (!state.toolButton) {
        // Held by the state besides the toolkit's own reference to every window, and destroyed
        // when the state gives it back.
        state.toolButtonWindow =
            TObjectRef<GtkWidget, TRelease::DisposeFirst>::Adopt(gtk_window_new(GTK_WINDOW_POPUP));
        GtkWidget* toolbar = gtk_toolbar_new();
        // No label: a tool button hands its label to its accessible object as its name, and
        // making that object costs more than the rest of these widgets together. Without one the
        // button shows an empty label all the same.
        GtkToolItem* item = gtk_tool_button_new(nullptr, nullptr);
        gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, 0);
        gtk_container_add(GTK_CONTAINER(state.toolButtonWindow.Get()), toolbar);
        gtk_widget_show_all(toolbar);
        state.toolButton = gtk_bin_get_child(GTK_BIN(item));
        // Never realised, as an X window of its own would only cost start-up time; an unrealised
        // widget keeps the toolkit's built-in style until it is asked for the theme's. From then
        // on the toolkit gives it the new theme's style whenever the theme changes.
        gtk_widget_ensure_style(state.toolButton);
    }
    return state.toolButton;
}

} // namespace components
