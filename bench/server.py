"""The benchmark's page server on 127.0.0.1.

It serves one small chat-like page whose `load` event is posted back to /loaded, so that
one clock (this process's monotonic clock) ends every run, whichever program loaded the
page. It answers plain requests ("GET /") and proxy requests ("GET http://host/"), so the
programs reach it through the engine's --proxy-server flag under the service's own host
name. /download.bin is a sparse file of a given size, sent with sendfile, announced as
an attachment.
"""

import http.server
import os
import socketserver
import threading
import time
import urllib.parse

PAGE = b"""<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>UlvoChat</title>
<style>
  body { margin: 0; font: 15px sans-serif; background: #1d2230; color: #e8ecf4; }
  header { padding: 14px 20px; background: #283046; font-weight: bold; }
  ul { list-style: none; margin: 0; padding: 12px 20px; }
  li { margin: 8px 0; padding: 8px 12px; border-radius: 10px; background: #2f3852; max-width: 60%; }
  li.me { margin-left: auto; background: #3d6df2; }
  form { display: flex; padding: 12px 20px; gap: 8px; }
  input { flex: 1; padding: 8px; border-radius: 8px; border: 0; }
</style>
</head>
<body>
<header>UlvoChat</header>
<ul id="messages">
  <li>Welcome back!</li>
  <li class="me">Hi, anything new?</li>
  <li>The <a id="download" href="/download.bin">weekly report</a> is ready.</li>
</ul>
<form onsubmit="return false"><input placeholder="Write a message"><button>Send</button></form>
<script>
  addEventListener('load', () => navigator.sendBeacon('/loaded', 'load'));
</script>
</body>
</html>
"""


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "BenchPage/1"

    def log_message(self, *args):
        pass

    def _path(self):
        return urllib.parse.urlsplit(self.path).path or "/"

    def _reply(self, status, body=b"", content_type="text/plain", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_GET(self):
        path = self._path()
        if path == "/":
            self._reply(200, PAGE, "text/html; charset=utf-8")
        elif path == "/download.bin":
            self._send_download()
        else:
            self._reply(404, b"not found")

    do_HEAD = do_GET

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if self._path() == "/loaded":
            self.server.bench.record_load()
        self._reply(204)

    def _send_download(self):
        bench = self.server.bench
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(bench.download_size))
        self.send_header("Content-Disposition", 'attachment; filename="download.bin"')
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.flush()
        with open(bench.download_file, "rb") as source:
            offset = 0
            while offset < bench.download_size:
                sent = os.sendfile(self.connection.fileno(), source.fileno(), offset,
                                   bench.download_size - offset)
                if sent == 0:
                    break
                offset += sent


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False


class BenchServer:
    """The page server; start() listens on a random port of 127.0.0.1."""

    def __init__(self, workdir, download_size):
        self.download_size = download_size
        self.download_file = os.path.join(workdir, "download.bin")
        self._loads = []
        self._loaded = threading.Condition()
        self._httpd = None

    def start(self):
        with open(self.download_file, "wb") as sparse:
            sparse.truncate(self.download_size)
        self._httpd = _Server(("127.0.0.1", 0), _Handler)
        self._httpd.bench = self
        threading.Thread(target=self._httpd.serve_forever, daemon=True).start()
        return self.port

    def stop(self):
        if self._httpd:
            self._httpd.shutdown()
            self._httpd.server_close()
        if os.path.exists(self.download_file):
            os.unlink(self.download_file)

    @property
    def port(self):
        return self._httpd.server_address[1]

    def record_load(self):
        with self._loaded:
            self._loads.append(time.monotonic())
            self._loaded.notify_all()

    def load_count(self):
        with self._loaded:
            return len(self._loads)

    def wait_for_load(self, after_count, deadline):
        """The time of the first load event after `after_count` events, or None at the deadline."""
        with self._loaded:
            while len(self._loads) <= after_count:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    return None
                self._loaded.wait(remaining)
            return self._loads[after_count]
