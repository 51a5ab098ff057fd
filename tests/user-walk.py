#!/usr/bin/python3
"""Helpers for tests/user-walk.sh: the chat service's stand-in page and the X display
seen from outside (python3-xlib).

  user-walk.py serve PORT_FILE      answer http://localhost/ as a proxy on 127.0.0.1
  user-walk.py windows PID          "id width height x y kind" of PID's mapped top-level windows,
                                    kind: "popup" (a menu), "tooltip" (also a balloon) or "window"
  user-walk.py close WINDOW         send WM_DELETE_WINDOW, as a window manager does on close
  user-walk.py tray-icon PID        "x y", the middle of PID's icon inside the tray host
"""

import http.server
import os
import socketserver
import sys

PAGE = b"""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>UlvoChat</title>
<style>body{margin:0;font:16px sans-serif;background:#1d2230;color:#e8ecf4}
header{padding:14px 20px;background:#283046;font-weight:bold}p{padding:0 20px}</style>
</head><body><header>UlvoChat</header><p>Welcome back! This is the test service.</p></body></html>
"""


class _Page(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        # Proxy requests carry the whole address: "GET http://localhost/ HTTP/1.1".
        wanted = self.path in ("/", "http://localhost/")
        body = PAGE if wanted else b"not found"
        self.send_response(200 if wanted else 404)
        self.send_header("Content-Type", "text/html; charset=utf-8" if wanted else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(port_file):
    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True

    server = Server(("127.0.0.1", 0), _Page)
    with open(port_file + ".tmp", "w") as out:
        out.write(f"{server.server_address[1]}\n")
    os.rename(port_file + ".tmp", port_file)
    server.serve_forever()


def _display():
    from Xlib import display
    return display.Display()


def _pid_of(d, window):
    try:
        prop = window.get_full_property(d.intern_atom("_NET_WM_PID"), 0)
    except Exception:  # the window went away meanwhile
        return None
    return prop.value[0] if prop and len(prop.value) else None


def _is_mapped(window):
    from Xlib import X
    try:
        return window.get_attributes().map_state == X.IsViewable
    except Exception:
        return False


def _kind(d, window):
    try:
        types = window.get_full_property(d.intern_atom("_NET_WM_WINDOW_TYPE"), 0)
        override = window.get_attributes().override_redirect
    except Exception:
        return "gone"
    names = [d.get_atom_name(atom) for atom in (types.value if types else [])]
    if "_NET_WM_WINDOW_TYPE_TOOLTIP" in names:
        return "tooltip"
    return "popup" if override else "window"


def windows(pid):
    d = _display()
    root = d.screen().root
    for window in root.query_tree().children:
        if _pid_of(d, window) != pid or not _is_mapped(window):
            continue
        geometry = window.get_geometry()
        print(f"{window.id} {geometry.width} {geometry.height} {geometry.x} {geometry.y} "
              f"{_kind(d, window)}")


def close(window_id):
    from Xlib import X
    from Xlib.protocol import event
    d = _display()
    window = d.create_resource_object("window", window_id)
    protocols = d.intern_atom("WM_PROTOCOLS")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime,
                                             0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    d.flush()


def _tray_host_windows(d):
    """The root's children that belong to the tray host (trayer and its panel)."""
    hosts = []
    for window in d.screen().root.query_tree().children:
        try:
            wm_class = window.get_wm_class()
        except Exception:
            continue
        if wm_class and "trayer" in wm_class:
            hosts.append(window)
    return hosts


def tray_icon(pid):
    d = _display()
    pending = _tray_host_windows(d)
    while pending:
        window = pending.pop()
        if _pid_of(d, window) == pid and _is_mapped(window):
            geometry = window.get_geometry()
            origin = window.translate_coords(d.screen().root, 0, 0)
            # translate_coords gives the root's origin in the window: negate it.
            print(f"{-origin.x + geometry.width // 2} {-origin.y + geometry.height // 2}")
            return 0
        try:
            pending.extend(window.query_tree().children)
        except Exception:
            pass
    return 1


def main(argv):
    command, argument = argv[1], argv[2]
    if command == "serve":
        serve(argument)
    elif command == "windows":
        windows(int(argument))
    elif command == "close":
        close(int(argument, 0))
    elif command == "tray-icon":
        return tray_icon(int(argument))
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
