#!/usr/bin/env python3
"""A loopback HTTP server for the app's HTTP client tests.

Prints "listening on 127.0.0.1:PORT" once ready. Routes:
  /echo            GET: the request headers as "name: value" lines; POST: the body as sent
  /query           the request's path and query exactly as they arrived
  /status/CODE     answers CODE; ?body=TEXT gives that body, otherwise none
  /hang            accepts and never answers
  /redirect?to=URL 302 to URL
  /file?path=PATH  the bytes of a local file
  /bytes/N         N bytes, their length announced
  /drip?every=MS   announces a long answer, then sends one byte every MS milliseconds for ever
  /endless         an answer without a length that never ends
"""
import http.server
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, code, body=b"", headers=()):
        self.send_response(code)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if url.path == "/echo":
            lines = "".join(f"{k.lower()}: {v}\n" for k, v in self.headers.items())
            self.answer(200, lines.encode())
        elif url.path == "/query":
            self.answer(200, self.path.encode())
        elif url.path.startswith("/status/"):
            self.answer(int(url.path.split("/")[2]), query.get("body", [""])[0].encode())
        elif url.path == "/hang":
            time.sleep(60)
        elif url.path == "/later":
            time.sleep(int(query["ms"][0]) / 1000)
            self.answer(200, b"late")
        elif url.path == "/redirect":
            self.answer(302, b"", [("Location", query["to"][0])])
        elif url.path == "/file":
            with open(query["path"][0], "rb") as f:
                self.answer(200, f.read(), [("Content-Type", "application/octet-stream")])
        elif url.path.startswith("/bytes/"):
            self.answer(200, b"x" * int(url.path.split("/")[2]))
        elif url.path == "/drip":
            self.stream(lambda: b"x", int(query["every"][0]) / 1000, {"Content-Length": "1000000"})
        elif url.path == "/endless":
            chunk = b"y" * 65536
            self.stream(lambda: chunk, 0, {})
        else:
            self.answer(404, b"no such route")

    # Writes pieces until the client goes away.
    def stream(self, piece, pause, headers):
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        try:
            while True:
                self.wfile.write(piece())
                self.wfile.flush()
                time.sleep(pause)
        except OSError:
            pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        self.answer(200, body, [("X-Content-Type", self.headers.get("Content-Type", ""))])


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(f"listening on 127.0.0.1:{server.server_address[1]}", flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()  # runs until the test closes our standard input or ends


if __name__ == "__main__":
    main()
