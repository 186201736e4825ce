/*
 * Drives udisks2 through synchronous D-Bus calls on a connection that each handle owns.
 * udisksService connects first, then asks the daemon's manager which object stands for the device,
 * and only when both answers exist builds a UDisks from them. After that, unmount, format and
 * mount each pack their options and go through the one private call, which returns the reply or
 * throws StepFailed with the step that failed. A missing bus, daemon or device is thus reported as
 * null, while a failure after that point is an exception.
 */
#include "DITKit/CardFormat/UDisksService.h"

#include <climits>
#include <gio/gio.h>
#include <memory>
#include <string_view>

namespace DITKit {
namespace {

// The manager object serves only the lookup in blockObject; the three steps address the object
// path that the lookup returns.
constexpr const char* service = "org.freedesktop.UDisks2";
constexpr const char* manager = "/org/freedesktop/UDisks2/Manager";
/// The errors udisks gives a call that polkit did not authorise, the user's
/// dismissed dialog among them.
constexpr std::string_view notAuthorized = "org.freedesktop.UDisks2.Error.NotAuthorized";

// unique_ptr skips its deleter for null, so an Error may wrap a GError pointer that no call has
// set.
struct ErrorFree {
    void operator()(GError* error) const noexcept { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct VariantUnref {
    void operator()(GVariant* variant) const noexcept { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

struct ObjectUnref {
    void operator()(GDBusConnection* connection) const noexcept { g_object_unref(connection); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

/// The options every step passes: the user may be asked to authorise it.
void addInteractiveAuthorisation(GVariantBuilder& options) {
    // The option is worded as a negative: FALSE permits the dialog. It goes with the interactive
    // flag that UDisks::call sets on the message itself.
    g_variant_builder_add(&options, "{sv}", "auth.no_user_interaction",
                          g_variant_new_boolean(FALSE));
}

/// A connection of our own to the system bus, or to the bus at `address`;
/// null when none answers. (The process's shared system-bus connection
/// would end the program when the bus goes away.)
Connection connect(std::string address) {
    GError* error = nullptr;
    if (address.empty()) {
        // GLib hands over a string that must be released with g_free; it is copied into `address`
        // before this owner goes out of scope.
        std::unique_ptr<gchar, decltype(&g_free)> system(
            g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error), g_free);
        Error failure(error);
        if (!system) {
            return nullptr;
        }
        address = system.get();
    }
    // Both flags are needed: the first makes this side the authenticating client, the second has
    // GDBus introduce itself to the bus, without which no call could be routed to the daemon.
    // `error` is still null here, as a failed lookup has already returned.
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    Error failure(error);
    return Connection(connection);
}

/// The daemon's object of the block device; empty when it does not know
/// it, or no daemon answers.
std::string blockObject(GDBusConnection* bus, const std::filesystem::path& device) {
    GVariantBuilder spec;
    g_variant_builder_init(&spec, G_VARIANT_TYPE_VARDICT);
    // The lookup is by device path, for example {"path": "/dev/sdb1"}. Building the call's tuple
    // below consumes both builders, so neither is cleared here.
    g_variant_builder_add(&spec, "{sv}", "path", g_variant_new_string(device.c_str()));
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    GError* error = nullptr;
    Variant reply(g_dbus_connection_call_sync(
        bus, service, manager, "org.freedesktop.UDisks2.Manager", "ResolveDevice",
        g_variant_new("(a{sv}a{sv})", &spec, &options), G_VARIANT_TYPE("(ao)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    Error failure(error);
    if (!reply) {
        return {};
    }
    Variant objects(g_variant_get_child_value(reply.get(), 0));
    // The reply type "(ao)" was checked by the call, so child 0 is an array of object paths. An
    // empty array means that no block device matched; otherwise the first match is taken.
    if (g_variant_n_children(objects.get()) == 0) {
        return {};
    }
    Variant first(g_variant_get_child_value(objects.get(), 0));
    return g_variant_get_string(first.get(), nullptr);
}

// A handle bound to one block object for its whole life. It owns the connection, so the bus stays
// reachable between the steps, and it keeps no record of which steps have run: their order is the
// caller's business.
class UDisks final : public DiskService {
public:
    UDisks(Connection bus, std::string object) : bus_(std::move(bus)), object_(std::move(object)) {}

    void unmount() override {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        addInteractiveAuthorisation(options);
        call(Step::unmount, "org.freedesktop.UDisks2.Filesystem", "Unmount",
             g_variant_new("(a{sv})", &options), nullptr);
    }

    void format(std::string_view type, const std::string& label) override {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "label", g_variant_new_string(label.c_str()));
        // Has the daemon also set the type in the partition table to suit the new file system, so
        // that the two do not disagree.
        g_variant_builder_add(&options, "{sv}", "update-partition-type",
                              g_variant_new_boolean(TRUE));
        addInteractiveAuthorisation(options);
        // A string_view need not end in a null byte, which the "s" format requires, hence the
        // copy.
        const std::string fileSystem(type);
        call(Step::format, "org.freedesktop.UDisks2.Block", "Format",
             g_variant_new("(sa{sv})", fileSystem.c_str(), &options), nullptr);
    }

    std::filesystem::path mount() override {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        addInteractiveAuthorisation(options);
        const auto reply = call(Step::mount, "org.freedesktop.UDisks2.Filesystem", "Mount",
                                g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(s)"));
        // The daemon chooses the mount point, so it is read from the reply and may differ from the
        // folder used before the format.
        Variant folder(g_variant_get_child_value(reply.get(), 0));
        return g_variant_get_string(folder.get(), nullptr);
    }

private:
    /// Calls a method of the device's object, waiting as long as the user
    /// takes to answer an authorisation dialog and the daemon to format.
    Variant call(Step step, const char* interface, const char* method, GVariant* parameters,
                 const GVariantType* replyType) {
        GError* error = nullptr;
        // G_MAXINT means no timeout for GDBus, where the -1 in blockObject means its default one.
        // The floating `parameters` are consumed by the call, so callers must not release them.
        Variant reply(g_dbus_connection_call_sync(
            bus_.get(), service, object_.c_str(), interface, method, parameters, replyType,
            G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, G_MAXINT, nullptr, &error));
        if (reply) {
            return reply;
        }
        Error failure(error);
        // The remote name has to be read before the strip below, which removes the
        // "GDBus.Error:<name>: " prefix from the message and leaves only the text meant for
        // people.
        std::unique_ptr<gchar, decltype(&g_free)> name(g_dbus_error_get_remote_error(error),
                                                       g_free);
        // Compared as a prefix, because udisks has longer names that begin the same way, such as
        // NotAuthorizedDismissed. An error raised locally has no remote name and counts as not
        // declined.
        const bool declined =
            name && std::string_view(name.get()).substr(0, notAuthorized.size()) == notAuthorized;
        g_dbus_error_strip_remote_error(error);
        throw StepFailed(step, declined, error->message);
    }

    Connection bus_;
    std::string object_;
};

} // namespace

std::unique_ptr<DiskService> udisksService(const std::filesystem::path& device,
                                           const std::string& busAddress) {
    auto bus = connect(busAddress);
    if (!bus) {
        return nullptr;
    }
    // The lookup borrows the connection, so it must come before the move into UDisks.
    auto object = blockObject(bus.get(), device);
    if (object.empty()) {
        return nullptr;
    }
    return std::make_unique<UDisks>(std::move(bus), std::move(object));
}

} // namespace DITKit
