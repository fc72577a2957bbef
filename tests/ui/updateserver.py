#!/usr/bin/python3
"""The update server of the tests: HTTPS on 127.0.0.1, files from a folder, and a few faulty ways of answering.

Usage: updateserver.py FOLDER CERT KEY, or FOLDER - for plain HTTP. Prints the port it listens on, then serves until
killed.
The first segment of a path chooses the answer, the rest names the file under FOLDER:
  ok        the file, or 404 when there is none; a file named "slow-*" stops after its first half
  redirect  302 to the same path under "ok" on the host "localhost" (another host for the client)
  slow      the headers, then nothing
  broken    the headers with the file's length, half of the file, then the connection closes
  huge      a length of 2 GiB and endless bytes
  endless   no length, endless bytes until the client gives up
  trickle   the headers with the file's length, then one byte of it every 50 ms: never silent, never done
  drip      the headers with the file's length, then one byte of it a second
  steady    the headers with the file's length, then 2 KiB of it every 100 ms
"""
import http.server
import os
import ssl
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        parts = urllib.parse.unquote(self.path).lstrip("/").split("/", 1)
        mode, rest = parts[0], parts[1] if len(parts) > 1 else ""
        path = os.path.join(self.server.folder, *[p for p in rest.split("/") if p not in ("", ".", "..")])
        if mode == "redirect":
            self.send_response(302)
            self.send_header("Location", "https://localhost:%d/ok/%s" % (self.server.server_port, rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if mode == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                return
        if mode == "huge":
            self.send_response(200)
            self.send_header("Content-Length", str(2 << 30))
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 65536)
            except OSError:
                return
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if mode == "slow":
            time.sleep(30)
        elif mode in ("trickle", "drip", "steady"):
            step, pause = {"trickle": (1, 0.05), "drip": (1, 1.0), "steady": (2048, 0.1)}[mode]
            try:
                for i in range(0, len(body), step):
                    self.wfile.write(body[i:i + step])
                    self.wfile.flush()
                    time.sleep(pause)
            except OSError:
                return
        elif os.path.basename(path).startswith("slow-"):
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(30)
        elif mode == "broken":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
        else:
            self.wfile.write(body)


def main():
    folder, cert = sys.argv[1:3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.folder = folder
    if cert != "-":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
