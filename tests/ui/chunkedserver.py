#!/usr/bin/python3
"""A server on 127.0.0.1 that answers every request with 200 and a body that announces no length (chunked) and runs
for gigabytes: the replies of the online clients' tests that must be stopped at their bounds.

Usage: chunkedserver.py [CERT KEY] (TLS with them). Prints the port it listens on; then, for each reply that ends,
a line "sent N" with the bytes of the body the connection took before the client stopped it.
"""
import http.server
import ssl
import sys

CHUNK = b"x" * 65536
FRAMED = b"%x\r\n" % len(CHUNK) + CHUNK + b"\r\n"
LIMIT = 2 << 30


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        sent = 0
        try:
            while sent < LIMIT:
                self.wfile.write(FRAMED)
                sent += len(CHUNK)
            self.wfile.write(b"0\r\n\r\n")
        except OSError:
            pass
        self.close_connection = True
        print("sent %d" % sent, flush=True)

    do_GET = answer
    do_POST = answer


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
