#!/usr/bin/env python3
"""A bulk-sending RDP listener for the relay benchmark: per connection it reads
the client's 19-byte X.224 Connection Request, answers with a Connection
Confirm selecting TLS, completes the TLS handshake and sends the given number
of MiB, then closes, and writes the TLS version, the cipher suite and the
bytes sent of that connection to standard error. With "tls-only" it skips the X.224 exchange, so that a
plain TLS client can read the same stream. Prints its loopback port first;
runs until killed.
Usage: rdp_relay_server.py CERT KEY MIB [tls-only]"""
import socket
import ssl
import sys

CONFIRM = bytes.fromhex("030000130ed000001234000200080001000000")


def read_exactly(conn, count):
    data = b""
    while len(data) < count:
        piece = conn.recv(count - len(data))
        if not piece:
            raise EOFError
        data += piece
    return data


def main():
    cert, key, mib = sys.argv[1], sys.argv[2], int(sys.argv[3])
    x224 = not (len(sys.argv) > 4 and sys.argv[4] == "tls-only")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print(listener.getsockname()[1], flush=True)
    chunk = b"r" * (1 << 20)
    while True:
        conn, _ = listener.accept()
        try:
            if x224:
                read_exactly(conn, 19)
                conn.sendall(CONFIRM)
            tls = context.wrap_socket(conn, server_side=True)
            sent = 0
            for _ in range(mib):
                tls.sendall(chunk)
                sent += len(chunk)
            print(tls.version(), tls.cipher()[0], sent, file=sys.stderr, flush=True)
            tls.close()
        except (OSError, EOFError):
            conn.close()


if __name__ == "__main__":
    main()
