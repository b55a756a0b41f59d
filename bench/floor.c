/* The floor of the start-up benchmark: the main window's widgets made straight through GTK+ 2,
 * with nothing of our component layer. One 699 x 185 window "Corvanel" at 92,285, a scrolled
 * five-column list at 8,8 595 x 171 and six buttons without relief; Escape ends it with
 * status 0. Nothing that shows the same can start much faster. */
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

static gboolean key_pressed(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    (void)window;
    (void)data;
    if (event->keyval != GDK_Escape)
        return FALSE;
    gtk_main_quit();
    return TRUE;
}

static gboolean delete_requested(GtkWidget* window, GdkEvent* event, gpointer data)
{
    (void)window;
    (void)event;
    (void)data;
    gtk_main_quit();
    return TRUE;
}

int main(int argc, char* argv[])
{
    static const char* const titles[] = {"", "#", "Name", "VM name", "Drive"};
    static const int widths[] = {20, 30, 150, 150, 241};
    static const char* const captions[] = {"Start", "Add", "Edit", "Delete", "Options", "Exit"};
    static const int tops[] = {8, 36, 64, 96, 128, 157};

    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Corvanel");
    gtk_window_set_default_size(GTK_WINDOW(window), 699, 185);
    gtk_window_move(GTK_WINDOW(window), 92, 285);
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_pressed), NULL);
    g_signal_connect(window, "delete-event", G_CALLBACK(delete_requested), NULL);

    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);

    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    gtk_widget_set_size_request(scrolled, 595, 171);
    gtk_fixed_put(GTK_FIXED(fixed), scrolled, 8, 8);

    GtkListStore* store = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                             G_TYPE_STRING, G_TYPE_STRING);
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    for (int i = 0; i < 5; ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
            titles[i], gtk_cell_renderer_text_new(), "text", i, NULL);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, widths[i]);
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
    }
    gtk_container_add(GTK_CONTAINER(scrolled), tree);

    for (int i = 0; i < 6; ++i) {
        GtkWidget* button = gtk_button_new_with_label(captions[i]);
        gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
        gtk_widget_set_size_request(button, 92, 22);
        gtk_fixed_put(GTK_FIXED(fixed), button, 603, tops[i]);
    }

    gtk_widget_grab_focus(tree);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
