#!/usr/bin/env python3
"""A networked accessory for the accessory updater's program test, run in a
network namespace of its own (ip netns exec):

  eth_accessory.py accessory UNIT OWN VERSION OUT WAITFILE SECONDS
      answers service-location requests for "service:ethacc.dravelkin" with
      "service:ethacc.dravelkin:VERSION:x", waits for WAITFILE (the stranger
      was turned away), then fetches its software from UNIT:50001 and writes
      every request it got to OUT (the data as "data <bytes>", then the
      file's bytes to OUT.bin).
  eth_accessory.py stranger UNIT OWN OUT SECONDS
      keeps connecting to UNIT:50001 until the unit takes a connection; what
      it then read ("refused" when the unit closed it unread) goes to OUT.

Every loop ends by SECONDS at the latest.
"""
import os
import socket
import struct
import sys
import threading
import time

SLP_PORT = 427
GROUP = "239.255.255.253"


def slp_answerer(own, url, stop):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", SLP_PORT))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP,
                 socket.inet_aton(GROUP) + socket.inet_aton(own))
    s.settimeout(0.5)
    while not stop.is_set():
        try:
            data, peer = s.recvfrom(2048)
        except socket.timeout:
            continue
        if len(data) < 16 or data[0] != 2 or data[1] != 1:  # SLPv2 SrvRqst
            continue
        xid = data[10:12]
        lang_len = struct.unpack(">H", data[12:14])[0]
        lang = data[14:14 + lang_len]
        at = 14 + lang_len
        pr_len = struct.unpack(">H", data[at:at + 2])[0]
        at += 2 + pr_len
        if own in data[at - pr_len:at].decode("ascii", "replace").split(","):
            continue  # answered already
        type_len = struct.unpack(">H", data[at:at + 2])[0]
        service = data[at + 2:at + 2 + type_len].decode("ascii", "replace")
        if service.lower() != "service:ethacc.dravelkin":
            continue
        u = url.encode()
        body = struct.pack(">HH", 0, 1) + b"\0" + struct.pack(">HH", 65535, len(u)) + u + b"\0"
        head_len = 14 + len(lang)
        total = head_len + len(body)
        head = bytes([2, 2]) + total.to_bytes(3, "big") + b"\0\0" + b"\0\0\0" + xid + struct.pack(">H", len(lang)) + lang
        s.sendto(head + body, peer)
    s.close()


def read_n(c, n):
    out = b""
    while len(out) < n:
        got = c.recv(n - len(out))
        if not got:
            raise EOFError
        out += got
    return out


def connect(unit, own, timeout):
    c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    c.bind((own, 0))
    c.settimeout(timeout)
    try:
        c.connect((unit, 50001))
        return c
    except OSError:
        c.close()
        return None


def accessory(unit, own, version, out, waitfile, seconds):
    stop = threading.Event()
    t = threading.Thread(target=slp_answerer, args=(own, "service:ethacc.dravelkin:%s:x" % version, stop))
    t.start()
    end = time.time() + seconds
    try:
        while time.time() < end and not os.path.exists(waitfile):
            time.sleep(0.2)
        log = []
        data = b""
        while time.time() < end:
            c = connect(unit, own, 2)
            if c is None:
                time.sleep(0.2)
                continue
            c.settimeout(15)
            size = 0
            try:
                while True:
                    rq = read_n(c, 8)
                    cmd = rq[:4].decode("ascii", "replace")
                    arg = rq[4:].decode("ascii", "replace") if cmd == "WSWU" else str(struct.unpack("<I", rq[4:])[0])
                    log.append("%s %s" % (cmd, arg))
                    if cmd == "RPKS":
                        c.sendall(struct.pack("<I", 4096))
                    elif cmd == "RSTA":
                        c.sendall(b"DONE")
                        break
                    else:
                        c.sendall(b"ACK ")
                    if cmd == "WSWS":
                        size = struct.unpack("<I", rq[4:])[0]
                    if cmd == "WSWD":
                        data = b""
                        while len(data) < size:
                            piece = read_n(c, min(4096, size - len(data)))
                            data += piece
                            log.append("data %d" % len(piece))
                            c.sendall(b"ACK ")
            except (EOFError, OSError):
                c.close()
                continue
            c.close()
            break
        with open(out + ".bin", "wb") as f:
            f.write(data)
        with open(out, "w") as f:
            f.write("\n".join(log) + "\n")
    finally:
        stop.set()
        t.join()


def stranger(unit, own, out, seconds):
    end = time.time() + seconds
    result = "never connected"
    while time.time() < end:
        c = connect(unit, own, 1)
        if c is None:
            time.sleep(0.2)
            continue
        c.settimeout(12)
        try:
            got = c.recv(8)
            result = "refused" if not got else "got " + got[:4].decode("ascii", "replace")
        except OSError as e:
            result = "refused" if isinstance(e, ConnectionResetError) else "no answer"
        c.close()
        break
    with open(out, "w") as f:
        f.write(result + "\n")


if __name__ == "__main__":
    if sys.argv[1] == "accessory":
        accessory(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6], float(sys.argv[7]))
    else:
        stranger(sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5]))
