#!/usr/bin/python3
"""A GTK 3 text field under the application id given second: at each change
it writes its text to the file named first, followed by one carriage return
for each Return pressed in it."""
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

received, application_id = sys.argv[1], sys.argv[2]
GLib.set_prgname(application_id)
GLib.set_application_name(application_id)
returns = 0


def write(entry):
    with open(received, "w") as out:
        out.write(entry.get_text() + "\r" * returns)


def activated(entry):
    global returns
    returns += 1
    write(entry)


window = Gtk.Window(title=application_id)
field = Gtk.Entry()
field.connect("changed", write)
field.connect("activate", activated)
window.add(field)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
