/* The floor of the benchmark: the main window made straight through GTK+ 2 the cheapest way,
 * with nothing of our component layer. One 699 x 185 window "Corvanel" at 92,285 with the same
 * size limits and an icon list of a 16 and a 128 px image; a scrolled five-column list at 8,8
 * 595 x 171 with a two-item popup menu shown at the pointer on a right press; six buttons without
 * relief, each with a 16 x 16 picture, the first caption bold. Pictures are plain filled pixel
 * buffers. Children are laid out on every resize by the window's anchoring rule. Escape ends it
 * with status 0. Nothing that shows the same window can do much less. */
#include <X11/Xatom.h>
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <math.h>

enum
{
    kDesignedWidth = 699,
    kDesignedHeight = 185,
    kChildren = 7
};

enum
{
    kLeft = 1,
    kTop = 2,
    kRight = 4,
    kBottom = 8
};

typedef struct
{
    int left, top, width, height, anchors;
} Placement;

/* The list, then the six buttons, as the window designs them. */
static const Placement kPlacements[kChildren] = {
    {8, 8, 595, 171, kLeft | kTop | kRight | kBottom},
    {603, 8, 92, 22, kTop | kRight},
    {603, 36, 92, 22, kRight},
    {603, 64, 92, 22, kRight},
    {603, 96, 92, 22, kRight},
    {603, 128, 92, 22, kRight},
    {603, 157, 92, 22, kRight | kBottom},
};

static GtkWidget* placed[kChildren];

/* One axis of the anchoring rule: the start and size of a span within a client of `client`. */
static void anchor_axis(int start, int size, int near, int far, int designed, int client,
                        int* placedStart, int* placedSize)
{
    const int end = start + size;
    if (near && far) {
        *placedStart = start;
        *placedSize = client - (designed - end) - start;
    } else if (far) {
        *placedStart = client - (designed - end) - size;
        *placedSize = size;
    } else if (near) {
        *placedStart = start;
        *placedSize = size;
    } else {
        *placedStart = (int)lround((double)client * ((start + end) / 2) / designed) - size / 2;
        *placedSize = size;
    }
    if (*placedSize < 0)
        *placedSize = 0;
}

/* A fixed container that asks for no size of its own (the window's limits are its hints) and
 * places its children from their designed rectangles on every allocation. */
typedef GtkFixed AnchoredFixed;
typedef GtkFixedClass AnchoredFixedClass;
G_DEFINE_TYPE(AnchoredFixed, anchored_fixed, GTK_TYPE_FIXED)

static void anchored_fixed_size_request(GtkWidget* widget, GtkRequisition* requisition)
{
    (void)widget;
    /* Children must still be asked, or their later resize requests would not reach us. */
    for (int i = 0; i < kChildren; ++i) {
        GtkRequisition ignored;
        gtk_widget_size_request(placed[i], &ignored);
    }
    requisition->width = 0;
    requisition->height = 0;
}

static void anchored_fixed_size_allocate(GtkWidget* widget, GtkAllocation* allocation)
{
    gtk_widget_set_allocation(widget, allocation);
    for (int i = 0; i < kChildren; ++i) {
        const Placement* p = &kPlacements[i];
        GtkAllocation child;
        anchor_axis(p->left, p->width, p->anchors & kLeft, p->anchors & kRight, kDesignedWidth,
                    allocation->width, &child.x, &child.width);
        anchor_axis(p->top, p->height, p->anchors & kTop, p->anchors & kBottom, kDesignedHeight,
                    allocation->height, &child.y, &child.height);
        child.x += allocation->x;
        child.y += allocation->y;
        gtk_widget_size_allocate(placed[i], &child);
    }
}

static void anchored_fixed_class_init(AnchoredFixedClass* klass)
{
    GTK_WIDGET_CLASS(klass)->size_request = anchored_fixed_size_request;
    GTK_WIDGET_CLASS(klass)->size_allocate = anchored_fixed_size_allocate;
}

static void anchored_fixed_init(AnchoredFixed* fixed)
{
    (void)fixed;
}

static GdkPixbuf* filled_picture(int size, guint32 rgba)
{
    GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
    gdk_pixbuf_fill(picture, rgba);
    return picture;
}

static GtkWidget* picture_of(GdkPixbuf* picture)
{
    GtkWidget* image = gtk_image_new_from_pixbuf(picture);
    g_object_unref(picture);
    return image;
}

/* The buttons' pictures and the empty places kept for them in the buttons. */
static GdkPixbuf* buttonPictures[6];
static GtkWidget* picturePlaces[6];

/* The buttons' pictures are painted over the window once per exposure, through one cairo
 * context, as the program paints its own: the toolkit's image widget would paint each through a
 * shared-memory scratch image, whose set-up costs a round trip, with a context of its own. */
static gboolean window_exposed(GtkWidget* window, GdkEventExpose* event, gpointer data)
{
    (void)data;
    if (event->window != gtk_widget_get_window(window))
        return FALSE;
    cairo_t* cr = gdk_cairo_create(event->window);
    gdk_cairo_region(cr, event->region);
    cairo_clip(cr);
    for (int i = 0; i < 6; ++i) {
        GtkAllocation place;
        gtk_widget_get_allocation(picturePlaces[i], &place);
        gdk_cairo_set_source_pixbuf(cr, buttonPictures[i], place.x, place.y);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    return FALSE;
}

/* _NET_WM_ICON of a 16 and a 128 px image, written straight to the window as the program does. */
static void set_icon_list(GtkWidget* window)
{
    enum
    {
        kSmall = 16,
        kLarge = 128,
        kLength = 2 + kSmall * kSmall + 2 + kLarge * kLarge
    };
    static long icons[kLength];
    long* cell = icons;
    const int sizes[] = {kSmall, kLarge};
    for (int i = 0; i < 2; ++i) {
        *cell++ = sizes[i];
        *cell++ = sizes[i];
        for (int pixel = 0; pixel < sizes[i] * sizes[i]; ++pixel)
            *cell++ = 0xff3a6ea5;
    }
    GdkWindow* native = gtk_widget_get_window(window);
    GdkDisplay* display = gdk_drawable_get_display(native);
    /* The toolkit knows the atom from its start: no round trip to ask for it. */
    XChangeProperty(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(native),
                    gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_ICON"), XA_CARDINAL, 32,
                    PropModeReplace, (const unsigned char*)icons, kLength);
}

static gboolean key_pressed(GtkWidget* window, GdkEventKey* event, gpointer data)
{
    (void)window;
    (void)data;
    if (event->keyval != GDK_Escape)
        return FALSE;
    gtk_main_quit();
    return TRUE;
}

/* The menu's top-left corner at the last right press, as the press told it: no round trip to ask
 * the pointer's place. */
static gint pressX, pressY;

static void place_at_press(GtkMenu* menu, gint* x, gint* y, gboolean* pushIn, gpointer data)
{
    (void)menu;
    (void)data;
    *x = pressX;
    *y = pressY;
    *pushIn = FALSE;
}

static gboolean list_pressed(GtkWidget* tree, GdkEventButton* event, gpointer menu)
{
    (void)tree;
    if (event->button != 3 || event->type != GDK_BUTTON_PRESS)
        return FALSE;
    pressX = (gint)event->x_root;
    pressY = (gint)event->y_root;
    gtk_menu_popup(GTK_MENU(menu), NULL, NULL, place_at_press, NULL, event->button, event->time);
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
    static const char* const menuCaptions[] = {"Move Up", "Move Down"};

    gtk_init(&argc, &argv);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Corvanel");
    gtk_window_set_default_size(GTK_WINDOW(window), kDesignedWidth, kDesignedHeight);
    GdkGeometry limits = {
        .min_width = 400, .min_height = 160, .max_width = 32767, .max_height = 32767};
    gtk_window_set_geometry_hints(GTK_WINDOW(window), NULL, &limits,
                                  GDK_HINT_POS | GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE);
    gtk_window_move(GTK_WINDOW(window), 92, 285);
    g_signal_connect(window, "key-press-event", G_CALLBACK(key_pressed), NULL);
    g_signal_connect(window, "delete-event", G_CALLBACK(delete_requested), NULL);
    g_signal_connect_after(window, "expose-event", G_CALLBACK(window_exposed), NULL);

    GtkWidget* fixed = g_object_new(anchored_fixed_get_type(), NULL);
    gtk_container_add(GTK_CONTAINER(window), fixed);

    GtkWidget* scrolled = gtk_scrolled_window_new(NULL, NULL);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_ETCHED_IN);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC,
                                   GTK_POLICY_AUTOMATIC);
    placed[0] = scrolled;

    GtkListStore* store = gtk_list_store_new(5, G_TYPE_STRING, G_TYPE_STRING, G_TYPE_STRING,
                                             G_TYPE_STRING, G_TYPE_STRING);
    GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
    g_object_unref(store);
    for (int i = 0; i < 5; ++i) {
        GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
            titles[i], gtk_cell_renderer_text_new(), "text", i, NULL);
        gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(column, widths[i]);
        if (i == 1)
            gtk_tree_view_column_set_alignment(column, 0.5);
        gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
    }
    gtk_container_add(GTK_CONTAINER(scrolled), tree);

    /* The list's context menu, made with the window and shown on a right press. */
    GtkWidget* menu = gtk_menu_new();
    g_object_ref_sink(menu);
    for (int i = 0; i < 2; ++i) {
        GtkWidget* item = gtk_image_menu_item_new_with_label(menuCaptions[i]);
        gtk_image_menu_item_set_image(GTK_IMAGE_MENU_ITEM(item),
                                      picture_of(filled_picture(16, 0x2e8b57ff)));
        gtk_image_menu_item_set_always_show_image(GTK_IMAGE_MENU_ITEM(item), TRUE);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    g_signal_connect(tree, "button-press-event", G_CALLBACK(list_pressed), menu);

    PangoAttrList* bold = pango_attr_list_new();
    pango_attr_list_insert(bold, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    for (int i = 0; i < 6; ++i) {
        GtkWidget* label = gtk_label_new(captions[i]);
        if (i == 0)
            gtk_label_set_attributes(GTK_LABEL(label), bold);
        GtkWidget* content = gtk_hbox_new(FALSE, 4);
        buttonPictures[i] = filled_picture(16, 0x3a6ea5ff);
        picturePlaces[i] = gtk_alignment_new(0, 0, 0, 0);
        gtk_widget_set_size_request(picturePlaces[i], 16, 16);
        gtk_box_pack_start(GTK_BOX(content), picturePlaces[i], FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
        GtkWidget* button = gtk_button_new();
        gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);
        gtk_widget_set_can_focus(button, FALSE);
        gtk_container_add(GTK_CONTAINER(button), content);
        placed[i + 1] = button;
    }
    pango_attr_list_unref(bold);
    for (int i = 0; i < kChildren; ++i)
        gtk_fixed_put(GTK_FIXED(fixed), placed[i], 0, 0);

    gtk_widget_realize(window);
    set_icon_list(window);
    gtk_widget_grab_focus(tree);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
