/* What a theme draws for a flat tool button, on plain GTK+ 2: the box of a hot button (prelight,
 * etched out) and of a pressed one (active, shadow in), painted with the style of a real tool
 * button in a shown toolbar onto a window's background, and a caption in the window's font.
 * The end-to-end tests compare the program's buttons with it.
 *
 * Usage: tool_button_box WIDTH HEIGHT HOT_X HOT_Y PRESSED_X PRESSED_Y BOX_W BOX_H
 *                        CAPTION_X CAPTION_Y CAPTION BOLD_CAPTION_X BOLD_CAPTION_Y BOLD_CAPTION
 * shows a window titled "Tool button box" whose drawing area, WIDTH x HEIGHT, shows the window's
 * background with the two boxes and the two captions (the second in the bold variant of the
 * font, both in the normal state's text drawing) at the given places. */
#include <gtk/gtk.h>

#include <stdlib.h>

static GtkWidget* toolButton;
static int hotX, hotY, pressedX, pressedY, boxWidth, boxHeight;
static int captionX, captionY, boldCaptionX, boldCaptionY;
static const char* caption;
static const char* boldCaption;

static void DrawCaption(GtkWidget* area, GdkEventExpose* event, const char* text, int x, int y,
                        gboolean bold)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(area, text);
    if (bold) {
        PangoFontDescription* font = pango_font_description_copy(area->style->font_desc);
        pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
    }
    gtk_paint_layout(area->style, area->window, GTK_STATE_NORMAL, FALSE, &event->area, area,
                     "label", x, y, layout);
    g_object_unref(layout);
}

static gboolean Exposed(GtkWidget* area, GdkEventExpose* event, gpointer unused)
{
    (void)unused;
    GtkStyle* style = gtk_style_attach(gtk_widget_get_style(toolButton), area->window);
    gtk_paint_box(style, area->window, GTK_STATE_PRELIGHT, GTK_SHADOW_ETCHED_OUT, &event->area,
                  toolButton, "button", hotX, hotY, boxWidth, boxHeight);
    gtk_paint_box(style, area->window, GTK_STATE_ACTIVE, GTK_SHADOW_IN, &event->area, toolButton,
                  "button", pressedX, pressedY, boxWidth, boxHeight);
    gtk_style_detach(style);
    DrawCaption(area, event, caption, captionX, captionY, FALSE);
    DrawCaption(area, event, boldCaption, boldCaptionX, boldCaptionY, TRUE);
    return TRUE;
}

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    if (argc != 15) {
        g_printerr("usage: %s WIDTH HEIGHT HOT_X HOT_Y PRESSED_X PRESSED_Y BOX_W BOX_H CAPTION_X "
                   "CAPTION_Y CAPTION BOLD_CAPTION_X BOLD_CAPTION_Y BOLD_CAPTION\n",
                   argv[0]);
        return 2;
    }
    const int width = atoi(argv[1]);
    const int height = atoi(argv[2]);
    hotX = atoi(argv[3]);
    hotY = atoi(argv[4]);
    pressedX = atoi(argv[5]);
    pressedY = atoi(argv[6]);
    boxWidth = atoi(argv[7]);
    boxHeight = atoi(argv[8]);
    captionX = atoi(argv[9]);
    captionY = atoi(argv[10]);
    caption = argv[11];
    boldCaptionX = atoi(argv[12]);
    boldCaptionY = atoi(argv[13]);
    boldCaption = argv[14];

    /* The style comes from a tool button that the toolbar really shows. */
    GtkWidget* toolbarWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(toolbarWindow), "Toolbar");
    GtkWidget* toolbar = gtk_toolbar_new();
    GtkToolItem* item = gtk_tool_button_new(NULL, "Tool");
    gtk_toolbar_insert(GTK_TOOLBAR(toolbar), item, 0);
    gtk_container_add(GTK_CONTAINER(toolbarWindow), toolbar);
    gtk_widget_show_all(toolbarWindow);
    toolButton = gtk_bin_get_child(GTK_BIN(item));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tool button box");
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    GtkWidget* area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, width, height);
    g_signal_connect(area, "expose-event", G_CALLBACK(Exposed), NULL);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
