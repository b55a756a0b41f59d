/*
 * Starts a private session bus, has it start the accessibility bus, and reads a running program's
 * accessible objects through libatspi. Buses comes first: its constructor puts both addresses into
 * this process's environment before libatspi starts, and AddTo hands the same addresses to the
 * program under test. WaitForApplication then finds that program by process id, and the reading
 * functions work from the object it returns. Failed calls that report an error leave as
 * DriverError, and the objects handed out belong to the caller.
 */
#include "assistive_buses.h"

#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// POSIX leaves this declaration to the program; StartSessionBus copies the list from here.
extern char** environ;

namespace assistive {

using xdriver::Deadline;
using xdriver::DriverError;

namespace {

// How often a wait re-checks what no event announces.
constexpr guint kRecheckMilliseconds = 10;

struct GErrorFree
{
    void operator()(GError* error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, GErrorFree>;

// Takes over a string from libatspi and frees it. Null becomes an empty string, so callers can
// convert the result first and check the error afterwards.
std::string Text(gchar* owned)
{
    std::string text = owned ? owned : "";
    g_free(owned);
    return text;
}

// Fails with what was asked and libatspi's reason.
void Check(GError* raw, const std::string& what)
{
    // Owning the error from here on frees it on the throwing path too, after its message has been
    // copied into the exception.
    Error error(raw);
    if (error)
        throw DriverError(what + ": " + error->message);
}

// Starts the session bus in a process group of its own (so that teardown also ends what it
// activates) and returns its address, printed once it accepts connections. It runs without
// DISPLAY: what it activates then leaves the X server's root window alone, where an address
// would outlive this test.
std::string StartSessionBus(pid_t& pid)
{
    int addressPipe[2];
    if (pipe(addressPipe) != 0)
        throw DriverError(std::string("Cannot create a pipe: ") + std::strerror(errno));
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    // The pointers lead into the strings of environment, so that vector must be complete before
    // this one is filled: growing it could move the strings.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    char program[] = "dbus-daemon";
    char session[] = "--session";
    char noFork[] = "--nofork";
    char noPidFile[] = "--nopidfile";
    char printAddress[] = "--print-address=3";
    char* argv[] = {program, session, noFork, noPidFile, printAddress, nullptr};

    pid = fork();
    if (pid == 0) {
        // The group's id becomes the child's own pid, which is what lets the destructor signal the
        // whole group through -busPid_.
        setpgid(0, 0);
        dup2(addressPipe[1], 3);
        // If the read end was itself descriptor 3, dup2 has already replaced it with the write
        // end, and closing it would take away the descriptor the daemon prints to.
        if (addressPipe[0] != 3)
            close(addressPipe[0]);
        execvpe(program, argv, envp.data());
        _exit(127);
    }
    // While this process held a write end, a daemon that died early would never show as end of
    // file, and the loop below would wait for its deadline instead.
    close(addressPipe[1]);
    if (pid < 0) {
        close(addressPipe[0]);
        throw DriverError(std::string("Cannot fork: ") + std::strerror(errno));
    }
    const Deadline deadline;
    std::string address;
    // The address can arrive in pieces; the newline marks it as complete.
    while (address.find('\n') == std::string::npos) {
        if (deadline.Expired()) {
            close(addressPipe[0]);
            throw deadline.TimedOut("the session bus's address");
        }
        pollfd readable{addressPipe[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline test, which decides whether
        // to give up.
        if (poll(&readable, 1, deadline.RemainingMilliseconds()) <= 0)
            continue;
        char buffer[256];
        const ssize_t count = read(addressPipe[0], buffer, sizeof buffer);
        if (count == 0 || (count < 0 && errno != EINTR)) {
            close(addressPipe[0]);
            throw DriverError("dbus-daemon ended without an address (is dbus-daemon installed?)");
        }
        if (count > 0)
            address.append(buffer, static_cast<std::size_t>(count));
    }
    close(addressPipe[0]);
    address.erase(address.find('\n'));
    return address;
}

// Asks the session bus for the accessibility bus, which starts it.
std::string AccessibilityBusAddress(const std::string& sessionAddress)
{
    GError* raw = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        sessionAddress.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &raw);
    // Throwing here also guarantees that raw is still null for the next call, as GLib requires.
    Check(raw, "Cannot connect to the session bus");
    const Deadline deadline;
    GVariant* reply = g_dbus_connection_call_sync(connection, "org.a11y.Bus", "/org/a11y/bus",
                                                  "org.a11y.Bus", "GetAddress", nullptr,
                                                  G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE,
                                                  deadline.RemainingMilliseconds(), nullptr, &raw);
    // Released before the check so that a failed call does not leak the connection.
    g_object_unref(connection);
    Check(raw, "The session bus did not start the accessibility bus (is at-spi2-core installed?)");
    const gchar* address = nullptr;
    // The & in the format borrows the string from the reply, so it is copied before the reply is
    // released.
    g_variant_get(reply, "(&s)", &address);
    std::string result = address;
    g_variant_unref(reply);
    return result;
}

gboolean Recheck(gpointer woken)
{
    *static_cast<bool*>(woken) = true;
    // GLib drops the timer after this return, so the flag also tells WaitUntil that there is no
    // source left to remove.
    return G_SOURCE_REMOVE;
}

} // namespace

// The order matters: the session bus has to answer before it can be asked for the accessibility
// bus, and both addresses must be set before atspi_init.
Buses::Buses()
{
    sessionAddress_ = StartSessionBus(busPid_);
    accessibilityAddress_ = AccessibilityBusAddress(sessionAddress_);
    // libatspi takes the address from here before any other place.
    setenv("DBUS_SESSION_BUS_ADDRESS", sessionAddress_.c_str(), 1);
    setenv("AT_SPI_BUS_ADDRESS", accessibilityAddress_.c_str(), 1);
    if (atspi_init() != 0)
        throw DriverError("libatspi did not start");
}

Buses::~Buses()
{
    // libatspi disconnects while its bus still runs; only then is the group killed and the daemon
    // reaped.
    atspi_exit();
    // Negating other values would hit the wrong target: 0 signals this process's own group, and -1
    // turns into process 1.
    if (busPid_ > 0) {
        kill(-busPid_, SIGKILL);
        while (waitpid(busPid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

// Must be applied before the program starts, since it reads its environment then. An inherited
// NO_AT_BRIDGE would turn the bridge off, hence its removal.
void Buses::AddTo(xdriver::ProcessOptions& options) const
{
    options.setEnvironment["DBUS_SESSION_BUS_ADDRESS"] = sessionAddress_;
    options.setEnvironment["AT_SPI_BUS_ADDRESS"] = accessibilityAddress_;
    options.setEnvironment["GTK_MODULES"] = "gail:atk-bridge";
    options.unsetEnvironment.push_back("NO_AT_BRIDGE");
}

void WaitUntil(const std::string& awaited, const std::function<bool()>& condition,
               const xdriver::Process& program, const Deadline& deadline)
{
    // The condition is tested before the program's end and the deadline, so one that already holds
    // succeeds even when time is up. An ended program is reported ahead of a timeout, with its
    // errors.
    while (!condition()) {
        if (auto status = program.ExitedStatus())
            throw DriverError("Waiting for " + awaited + ", " + program.Describe() + " " +
                              status->Describe() + "; its errors:\n" + program.StandardError());
        if (deadline.Expired())
            throw deadline.TimedOut(awaited);
        bool woken = false;
        // The timer bounds the blocking iteration below: normally 10 ms, but with 3 ms left before
        // the deadline it fires after 3.
        const guint recheck =
            g_timeout_add(std::min<guint>(kRecheckMilliseconds, deadline.RemainingMilliseconds()),
                          Recheck, &woken);
        g_main_context_iteration(nullptr, TRUE);
        // When another event ended the iteration, the timer is still pending and points at the
        // local flag, so it must go before the flag does.
        if (!woken)
            g_source_remove(recheck);
    }
}

Accessible WaitForApplication(const xdriver::Process& program)
{
    Accessible application;
    WaitUntil(
        "the program on the accessibility bus",
        [&] {
            AtspiAccessible* desktop = atspi_get_desktop(0);
            const int count = atspi_accessible_get_child_count(desktop, nullptr);
            // Errors are ignored in this search because applications come and go meanwhile; a
            // failed count of -1 skips the loop, and the next pass asks again.
            for (int i = 0; i < count && !application; ++i) {
                Accessible candidate(atspi_accessible_get_child_at_index(desktop, i, nullptr));
                if (candidate && atspi_accessible_get_process_id(candidate.get(), nullptr) ==
                                     static_cast<guint>(program.Pid()))
                    application = std::move(candidate);
            }
            g_object_unref(desktop);
            return application != nullptr;
        },
        program);
    return application;
}

std::string Name(AtspiAccessible* accessible)
{
    // The error must start out null. The value is fetched first but is returned only if Check
    // finds no error; the other plain reads follow the same pattern.
    GError* error = nullptr;
    std::string name = Text(atspi_accessible_get_name(accessible, &error));
    Check(error, "Cannot read a name");
    return name;
}

AtspiRole Role(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &error);
    Check(error, "Cannot read a role");
    return role;
}

int ChildCount(AtspiAccessible* accessible)
{
    GError* error = nullptr;
    const int count = atspi_accessible_get_child_count(accessible, &error);
    Check(error, "Cannot count children");
    return count;
}

// A null answer without an error comes back as an empty Accessible, so callers need to test for
// it.
Accessible Child(AtspiAccessible* accessible, int index)
{
    GError* error = nullptr;
    Accessible child(atspi_accessible_get_child_at_index(accessible, index, &error));
    Check(error, "Cannot read child " + std::to_string(index));
    return child;
}

// The state call has no error parameter, so unlike its neighbours this read does not go through
// Check.
bool HasState(AtspiAccessible* accessible, AtspiStateType state)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible);
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}

xdriver::Rect Extents(AtspiAccessible* accessible)
{
    AtspiComponent* component = atspi_accessible_get_component_iface(accessible);
    if (!component)
        throw DriverError(Name(accessible) + " is no component");
    GError* error = nullptr;
    AtspiRect* rect = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error);
    g_object_unref(component);
    // Checked before rect is read, and after the component is released, so a failure neither
    // touches the result nor leaks the interface.
    Check(error, "Cannot read extents");
    const xdriver::Rect result{rect->x, rect->y, rect->width, rect->height};
    g_free(rect);
    return result;
}

Accessible ObjectAt(AtspiAccessible* accessible, xdriver::Point point)
{
    // Deep enough for any window here; a tree that answers with itself ends there.
    constexpr int kMaxDepth = 16;
    // Takes a reference of its own, because Accessible releases one at the end while the caller
    // keeps the object passed in.
    Accessible found(ATSPI_ACCESSIBLE(g_object_ref(accessible)));
    for (int depth = 0; depth < kMaxDepth; ++depth) {
        AtspiComponent* component = atspi_accessible_get_component_iface(found.get());
        if (!component)
            break;
        GError* error = nullptr;
        Accessible inner(atspi_component_get_accessible_at_point(component, point.x, point.y,
                                                                 ATSPI_COORD_TYPE_SCREEN, &error));
        g_object_unref(component);
        Check(error, "Cannot hit-test");
        // No deeper answer keeps the last object found, so the result is at least the starting
        // object.
        if (!inner)
            break;
        found = std::move(inner);
    }
    return found;
}

int ActionCount(AtspiAccessible* accessible)
{
    AtspiAction* action = atspi_accessible_get_action_iface(accessible);
    // An object without the action interface counts as having 0 actions, whereas ActionName and
    // DoAction throw for it.
    if (!action)
        return 0;
    GError* error = nullptr;
    const int count = atspi_action_get_n_actions(action, &error);
    g_object_unref(action);
    Check(error, "Cannot count actions");
    return count;
}

std::string ActionName(AtspiAccessible* accessible, int index)
{
    AtspiAction* action = atspi_accessible_get_action_iface(accessible);
    if (!action)
        throw DriverError(Name(accessible) + " has no actions");
    GError* error = nullptr;
    std::string name = Text(atspi_action_get_action_name(action, index, &error));
    g_object_unref(action);
    Check(error, "Cannot read an action's name");
    return name;
}

// Two outcomes stay apart: a call that fails throws, while false means that the call went through
// and the action was not done.
bool DoAction(AtspiAccessible* accessible, int index)
{
    AtspiAction* action = atspi_accessible_get_action_iface(accessible);
    if (!action)
        throw DriverError(Name(accessible) + " has no actions");
    GError* error = nullptr;
    const bool done = atspi_action_do_action(action, index, &error);
    g_object_unref(action);
    Check(error, "The action failed");
    return done;
}

} // namespace assistive
