/* Starts a program on the X display, waits for its window "Corvanel" to show and take the
 * keyboard focus, then leaves it one way, and checks from X and from the process that it ended:
 *   leave-by escape PROGRAM   Escape typed through XTest
 *   leave-by close PROGRAM    the window manager's close (_NET_CLOSE_WINDOW, as a task bar sends)
 * Exits 0 when the window went away and the program ended with status 0, 1 otherwise. Each wait
 * has a deadline; the X connection is polled between checks, so events end a wait early. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static const char kTitle[] = "Corvanel";
static const double kDeadlineSeconds = 30.0;

static Display* display;
static pid_t program;
static int programStatus = -1;

static double Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

static void Fail(const char* what)
{
    fprintf(stdout, "FAIL: %s\n", what);
    if (programStatus < 0) {
        kill(program, SIGKILL);
        waitpid(program, NULL, 0);
    }
    exit(1);
}

/* Whether the program has ended; its status is kept. */
static int ProgramEnded(void)
{
    if (programStatus >= 0)
        return 1;
    int status;
    const pid_t ended = waitpid(program, &status, WNOHANG);
    if (ended == program) {
        programStatus = status;
        return 1;
    }
    return 0;
}

/* Waits up to 20 ms for X to have something to say, and reads everything it said. */
static void AwaitEvents(void)
{
    struct pollfd x = {.fd = ConnectionNumber(display), .events = POLLIN};
    if (XPending(display) == 0)
        poll(&x, 1, 20);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

/* Windows that no longer exist when asked about are no error here. */
static int IgnoreXErrors(Display* d, XErrorEvent* error)
{
    (void)d;
    (void)error;
    return 0;
}

static Window* ClientList(unsigned long* count)
{
    Atom type;
    int format;
    unsigned long remaining;
    unsigned char* data = NULL;
    *count = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 4096, False,
                           XA_WINDOW, &type, &format, count, &remaining, &data) != Success ||
        type != XA_WINDOW) {
        if (data)
            XFree(data);
        *count = 0;
        return NULL;
    }
    return (Window*)data;
}

static long WindowPid(Window window)
{
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && count == 1)
        pid = *(long*)data;
    if (data)
        XFree(data);
    return pid;
}

/* The program's window among the window manager's clients, once it is viewable with its title. */
static Window FindProgramWindow(void)
{
    unsigned long count;
    Window* clients = ClientList(&count);
    Window found = None;
    for (unsigned long i = 0; i < count && found == None; ++i) {
        XWindowAttributes attributes;
        char* name = NULL;
        if (WindowPid(clients[i]) == (long)program &&
            XGetWindowAttributes(display, clients[i], &attributes) &&
            attributes.map_state == IsViewable && XFetchName(display, clients[i], &name) &&
            strcmp(name, kTitle) == 0)
            found = clients[i];
        if (name)
            XFree(name);
    }
    if (clients)
        XFree(clients);
    return found;
}

/* Whether the keyboard focus is in the window or one of its descendants. */
static int HasFocus(Window window)
{
    Window focus;
    int revertTo;
    XGetInputFocus(display, &focus, &revertTo);
    while (focus != None && focus != PointerRoot) {
        if (focus == window)
            return 1;
        Window root, parent, *children = NULL;
        unsigned count;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        focus = parent;
    }
    return 0;
}

/* Whether the window is neither listed by the window manager nor viewable any more. */
static int WindowGone(Window window)
{
    unsigned long count;
    Window* clients = ClientList(&count);
    int listed = 0;
    for (unsigned long i = 0; i < count; ++i)
        listed |= clients[i] == window;
    if (clients)
        XFree(clients);
    XWindowAttributes attributes;
    return !listed && (!XGetWindowAttributes(display, window, &attributes) ||
                       attributes.map_state != IsViewable);
}

static void TypeEscape(void)
{
    const KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    XTestFakeKeyEvent(display, escape, True, CurrentTime);
    XTestFakeKeyEvent(display, escape, False, CurrentTime);
    XFlush(display);
}

/* What a task bar or a title bar's close button asks the window manager for. */
static void AskWindowManagerToClose(Window window)
{
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2; /* from a pager or task bar, on a person's behalf */
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "escape") != 0 && strcmp(argv[1], "close") != 0)) {
        fprintf(stderr, "usage: %s escape|close PROGRAM\n", argv[0]);
        return 2;
    }
    const int byEscape = strcmp(argv[1], "escape") == 0;

    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "cannot open the display\n");
        return 2;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        fprintf(stderr, "the X server has no XTest extension\n");
        return 2;
    }
    XSetErrorHandler(IgnoreXErrors);
    XSelectInput(display, DefaultRootWindow(display),
                 PropertyChangeMask | SubstructureNotifyMask | FocusChangeMask);

    program = fork();
    if (program < 0) {
        perror("fork");
        return 2;
    }
    if (program == 0) {
        execl(argv[2], argv[2], (char*)NULL);
        fprintf(stderr, "cannot run %s: %s\n", argv[2], strerror(errno));
        _exit(127);
    }

    double deadline = Now() + kDeadlineSeconds;
    Window window = None;
    while ((window = FindProgramWindow()) == None) {
        if (ProgramEnded())
            Fail("the program ended before its window showed");
        if (Now() > deadline)
            Fail("no window titled Corvanel of the program within the deadline");
        AwaitEvents();
    }
    printf("window 0x%lx \"%s\" of process %ld is viewable\n", window, kTitle, (long)program);
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);

    while (!HasFocus(window)) {
        if (ProgramEnded())
            Fail("the program ended before its window had the keyboard focus");
        if (Now() > deadline)
            Fail("the window did not get the keyboard focus within the deadline");
        AwaitEvents();
    }
    printf("the window has the keyboard focus\n");

    if (byEscape) {
        TypeEscape();
        printf("Escape typed\n");
    } else {
        AskWindowManagerToClose(window);
        printf("the window manager asked to close the window\n");
    }

    deadline = Now() + kDeadlineSeconds;
    while (!ProgramEnded()) {
        if (Now() > deadline)
            Fail("the program did not end within the deadline");
        AwaitEvents();
    }
    /* The server takes the window down once it has read the end of the program's connection,
     * the window manager drops it from its list once it has seen that. */
    while (!WindowGone(window)) {
        if (Now() > deadline)
            Fail("the program ended but its window is still shown");
        AwaitEvents();
    }
    if (!WIFEXITED(programStatus))
        Fail("the program did not exit normally");
    printf("the window is gone and the program exited with status %d\n",
           WEXITSTATUS(programStatus));
    if (WEXITSTATUS(programStatus) != 0)
        Fail("the exit status is not 0");
    XCloseDisplay(display);
    return 0;
}
