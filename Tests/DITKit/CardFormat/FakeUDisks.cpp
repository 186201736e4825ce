/*
 * Plays the UDisks2 service on a D-Bus bus, so that client code can resolve, format, mount and
 * unmount without a real disk. The constructor starts a thread that connects, registers the
 * objects, claims the service name and runs a GLib main loop, and it waits until that has worked
 * or failed. Calls arrive on that thread, are recorded and get a fixed answer or a failure set
 * beforehand. The destructor ends the loop and joins the thread.
 */
#include "FakeUDisks.h"

#include <chrono>
#include <future>
#include <gio/gio.h>
#include <map>
#include <mutex>
#include <utility>

namespace DITKit {
namespace {

constexpr const char* serviceName = "org.freedesktop.UDisks2";
constexpr const char* managerObject = "/org/freedesktop/UDisks2/Manager";

// GIO checks incoming calls against these signatures and refuses unknown methods and wrong
// argument types itself, so answer() can read its parameters without checking them.
constexpr const char* introspection = R"(<node>
  <interface name="org.freedesktop.UDisks2.Manager">
    <method name="ResolveDevice">
      <arg name="devspec" type="a{sv}" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="devices" type="ao" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Block">
    <method name="Format">
      <arg name="type" type="s" direction="in"/>
      <arg name="options" type="a{sv}" direction="in"/>
    </method>
  </interface>
  <interface name="org.freedesktop.UDisks2.Filesystem">
    <method name="Mount">
      <arg name="options" type="a{sv}" direction="in"/>
      <arg name="mount_path" type="s" direction="out"/>
    </method>
    <method name="Unmount">
      <arg name="options" type="a{sv}" direction="in"/>
    </method>
  </interface>
</node>)";

} // namespace

// Shared by the test's thread and the serving thread; each holds a shared_ptr to it, so it
// outlives whichever ends first.
struct FakeUDisks::State {
    std::string address;
    std::filesystem::path device;
    std::filesystem::path mountPoint;

    // Guards calls and failures, which both threads use while the service runs. The other fields
    // are set before the thread starts or handed over through the promise.
    std::mutex mutex;
    std::vector<Call> calls;
    // The method's name leads to the error name and message it is to answer with.
    std::map<std::string, std::pair<std::string, std::string>> failures;
    GMainContext* context = nullptr;
    GMainLoop* loop = nullptr;
    // Tells the constructor whether the service is up; context and loop are set before it is
    // fulfilled.
    std::promise<bool> started;
    bool ready = false;

    // Runs on the serving thread. The call is recorded before the answer is chosen, so failed
    // calls are listed too. Each path returns exactly once, because returning a value or an error
    // uses up the invocation.
    void answer(const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation) {
        const auto flags =
            g_dbus_message_get_flags(g_dbus_method_invocation_get_message(invocation));
        gchar* printed = g_variant_print(parameters, FALSE);
        // Copied out under the lock, so that the reply is sent without holding it.
        std::pair<std::string, std::string> failure;
        {
            const std::lock_guard lock(mutex);
            calls.push_back(
                Call{method, printed,
                     (flags & G_DBUS_MESSAGE_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION) != 0});
            if (const auto found = failures.find(method); found != failures.end()) {
                failure = found->second;
            }
        }
        g_free(printed);
        // An empty error name means no failure, so fail() with an empty name brings the normal
        // answer back.
        if (!failure.first.empty()) {
            g_dbus_method_invocation_return_dbus_error(invocation, failure.first.c_str(),
                                                       failure.second.c_str());
            return;
        }
        const std::string name = method;
        if (name == "ResolveDevice") {
            GVariant* spec = g_variant_get_child_value(parameters, 0);
            const gchar* path = nullptr;
            // "&s" lends a pointer into spec, so the path is compared before spec is released. The
            // && keeps a missing path from being turned into a std::filesystem::path from null.
            const bool known = g_variant_lookup(spec, "path", "&s", &path) &&
                               device == std::filesystem::path(path);
            g_variant_unref(spec);
            // An unknown device is answered with an empty list and not with an error.
            GVariantBuilder objects;
            g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
            if (known) {
                g_variant_builder_add(&objects, "o", blockObject);
            }
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(ao)", &objects));
        } else if (name == "Mount") {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(s)", mountPoint.c_str()));
        } else {
            // Format and Unmount return nothing, and null stands for the empty tuple.
            g_dbus_method_invocation_return_value(invocation, nullptr);
        }
    }

    /// Connects, owns the name, serves the objects until the loop is told to end.
    void serve() {
        context = g_main_context_new();
        // GIO delivers calls to the context that is the thread's default when an object is
        // registered, so this has to come before the registrations.
        g_main_context_push_thread_default(context);
        GDBusConnection* connection = nullptr;
        // The daemon's socket may be there a moment before it accepts.
        for (int attempt = 0; attempt < 100 && connection == nullptr; ++attempt) {
            // The message bus flag makes GIO send the Hello that a bus expects before other calls.
            connection = g_dbus_connection_new_for_address_sync(
                address.c_str(),
                static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                nullptr, nullptr, nullptr);
            if (connection == nullptr) {
                // Ten milliseconds per try, so 100 failed tries wait about a second before the
                // service gives up.
                g_usleep(10000);
            }
        }
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, nullptr);
        std::vector<guint> registrations;
        bool serving = connection != nullptr && node != nullptr;
        if (serving) {
            static const GDBusInterfaceVTable vtable{
                [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                   GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
                    // The pointer is the one passed at registration; the thread's own shared_ptr
                    // keeps it valid until serve() returns.
                    static_cast<State*>(self)->answer(method, parameters, invocation);
                },
                nullptr,
                nullptr,
                {}};
            const std::pair<const char*, const char*> objects[]{
                {managerObject, "org.freedesktop.UDisks2.Manager"},
                {blockObject, "org.freedesktop.UDisks2.Block"},
                {blockObject, "org.freedesktop.UDisks2.Filesystem"}};
            for (const auto& [path, interface] : objects) {
                const auto id = g_dbus_connection_register_object(
                    connection, path, g_dbus_node_info_lookup_interface(node, interface), &vtable,
                    this, nullptr, nullptr);
                // An id of 0 means the registration failed; it is still listed, and the cleanup
                // passes over it.
                serving = serving && id != 0;
                registrations.push_back(id);
            }
            // Asked for only after the objects are registered, so a client that sees the name
            // finds them in place.
            GVariant* owned = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", serviceName, 0u), G_VARIANT_TYPE("(u)"),
                G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
            // Stays 0 when the call itself fails, and so counts as not owning the name.
            guint32 reply = 0;
            if (owned != nullptr) {
                g_variant_get(owned, "(u)", &reply);
                g_variant_unref(owned);
            }
            // 1: the primary owner of the name.
            serving = serving && reply == 1;
        }
        // Made before the promise is fulfilled, because the destructor may use it as soon as the
        // constructor returns.
        loop = g_main_loop_new(context, FALSE);
        started.set_value(serving);
        if (serving) {
            g_main_loop_run(loop);
        }
        // Also reached when the start failed, so each step allows for a connection or node that
        // was never made.
        for (const auto id : registrations) {
            if (id != 0) {
                g_dbus_connection_unregister_object(connection, id);
            }
        }
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (node != nullptr) {
            g_dbus_node_info_unref(node);
        }
        // Callbacks still queued for this context go with it.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_loop_unref(loop);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }
};

FakeUDisks::FakeUDisks(const std::string& busAddress, std::filesystem::path device,
                       std::filesystem::path mountPoint)
    : state_(std::make_shared<State>()) {
    state_->address = busAddress;
    state_->device = std::move(device);
    state_->mountPoint = std::move(mountPoint);
    auto started = state_->started.get_future();
    // The lambda holds its own reference to the state, and get() below blocks until serve() has
    // reported.
    thread_ = std::thread([state = state_] { state->serve(); });
    state_->ready = started.get();
}

FakeUDisks::~FakeUDisks() {
    // Queued on the serving thread's context, so it ends the loop even when
    // the loop has not begun to run yet.
    if (state_->ready) {
        // Skipped when the start failed: serve() then runs straight into its cleanup and may
        // already have released the context and the loop.
        g_main_context_invoke(
            state_->context,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            state_->loop);
    }
    // Needed in both cases, since destroying a thread that is still joinable ends the program.
    thread_.join();
}

bool FakeUDisks::ready() const {
    return state_->ready;
}

// Applies to later calls of that method until it is set again; a second failure for the same
// method replaces the first.
void FakeUDisks::fail(const std::string& method, const std::string& errorName,
                      const std::string& message) {
    const std::lock_guard lock(state_->mutex);
    state_->failures[method] = {errorName, message};
}

std::vector<FakeUDisks::Call> FakeUDisks::calls() const {
    // Returns a copy made under the lock, so the caller can read it while further calls come in.
    const std::lock_guard lock(state_->mutex);
    return state_->calls;
}

} // namespace DITKit
