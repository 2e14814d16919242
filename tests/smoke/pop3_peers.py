#!/usr/bin/env python3
"""POP3 servers for the tests on X, on 127.0.0.1: pop3_peers.py LOG REFUSING [SILENT [TRICKLING]].

REFUSING greets and refuses every password; SILENT (when given) takes connections and says nothing;
TRICKLING (when given) takes any password and holds two messages, but sends its reply to STAT a
byte at a time over about 8 s.
LOG gets a line per event: "ready" once all listen, "refusing VERB" and "user NAME" for what the
refusing one is told, "silent connected" for each connection the silent one takes, "trickling VERB"
for each command the trickling one is told."""
import socket
import sys
import threading
import time

log = sys.argv[1]
ports = [int(p) for p in sys.argv[2:]]


def note(what):
    with open(log, "a") as f:
        f.write(what + "\n")


def listen(port):
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", port))
    s.listen()
    return s


def refuse(listener):
    while True:
        client, _ = listener.accept()
        client.sendall(b"+OK ready\r\n")
        for line in client.makefile("rb"):
            verb = line[:4].upper()
            note("refusing " + verb.decode())
            if verb == b"USER":
                note("user " + line[5:].strip().decode())
            if verb == b"CAPA":
                client.sendall(b"+OK\r\nUSER\r\n.\r\n")
            elif verb == b"PASS":
                client.sendall(b"-ERR bad password\r\n")
            elif verb == b"QUIT":
                client.sendall(b"+OK bye\r\n")
                break
            else:
                client.sendall(b"+OK\r\n")
        client.close()


MESSAGES = [b"Subject: first\r\n\r\nhello\r\n", b"Subject: second\r\n\r\nhello again\r\n"]


def trickle_one(client):
    client.sendall(b"+OK ready\r\n")
    for line in client.makefile("rb"):
        words = line.split()
        verb = words[0].upper() if words else b""
        note("trickling " + verb.decode())
        if verb == b"CAPA":
            client.sendall(b"+OK\r\nUSER\r\nUIDL\r\nTOP\r\n.\r\n")
        elif verb == b"STAT":
            size = sum(len(m) for m in MESSAGES)
            reply = b"+OK %d %d\r\n" % (len(MESSAGES), size)
            for i in range(len(reply)):
                client.sendall(reply[i:i + 1])
                time.sleep(8.0 / len(reply))
        elif verb == b"UIDL":
            client.sendall(b"+OK\r\n" + b"".join(b"%d u%d\r\n" % (i, i) for i in range(1, len(MESSAGES) + 1)) + b".\r\n")
        elif verb in (b"TOP", b"RETR"):
            client.sendall(b"+OK\r\n" + MESSAGES[int(words[1]) - 1] + b".\r\n")
        elif verb == b"QUIT":
            client.sendall(b"+OK bye\r\n")
            break
        else:
            client.sendall(b"+OK\r\n")
    client.close()


def trickle(listener):
    while True:
        client, _ = listener.accept()
        threading.Thread(target=trickle_one, args=(client,), daemon=True).start()


def keep_silent(listener):
    held = []
    while True:
        client, _ = listener.accept()
        note("silent connected")
        held.append(client)


listeners = [listen(p) for p in ports]
threading.Thread(target=refuse, args=(listeners[0],), daemon=True).start()
if len(listeners) > 2:
    threading.Thread(target=trickle, args=(listeners[2],), daemon=True).start()
note("ready")
if len(listeners) > 1:
    keep_silent(listeners[1])
else:
    threading.Event().wait()
