"""A stand-in for the desktop's settings portal on a private session bus.

It answers org.freedesktop.portal.Settings.Read and ReadAll for the
org.freedesktop.appearance color-scheme key (0 no preference, 1 dark,
2 light) and, when a test calls SetColorScheme on its control interface,
announces the new value with SettingChanged before it answers, as a desktop
does when the user switches.

    fake_portal.py [INITIAL_SCHEME]
"""

import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "org.quenlith.test.PortalControl"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"


class NotFound(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.portal.Error.NotFound"


class SettingsPortal(dbus.service.Object):
    def __init__(self, bus, scheme):
        super().__init__(bus, PATH)
        self._scheme = dbus.UInt32(scheme)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if (namespace, key) != (NAMESPACE, KEY):
            raise NotFound("Requested setting not found")
        # The portal wraps the value in a second variant (a long-standing quirk
        # that clients unwrap).
        return dbus.UInt32(self._scheme, variant_level=2)

    @dbus.service.method(SETTINGS, in_signature="as", out_signature="a{sa{sv}}")
    def ReadAll(self, namespaces):
        if namespaces and not any(NAMESPACE.startswith(n.rstrip("*")) for n in namespaces):
            return dbus.Dictionary({}, signature="sa{sv}")
        return dbus.Dictionary({NAMESPACE: dbus.Dictionary({KEY: self._scheme}, signature="sv")},
                               signature="sa{sv}")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="u", out_signature="")
    def SetColorScheme(self, scheme):
        self._scheme = dbus.UInt32(scheme)
        self.SettingChanged(NAMESPACE, KEY, self._scheme)


def main():
    scheme = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    portal = SettingsPortal(bus, scheme)
    loop = GLib.MainLoop()
    # The session ends this process with SIGTERM.
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del portal, name


if __name__ == "__main__":
    main()
