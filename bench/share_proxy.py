#!/usr/bin/env python3
"""A slow share on the loopback, for bench/run share and bench/rename_cap.sh.

Listens on 127.0.0.1 only and, for each connection, starts OpenSSH's
sftp-server and passes the bytes both ways, holding each chunk DELAY_MS
milliseconds in each direction: a round trip costs 2 x DELAY_MS, as on a
distant NAS, while requests that are sent side by side stay side by side
(chunks are delayed, not queued behind each other). sshfs reaches it with
`sshfs -o directport=PORT 127.0.0.1:/library MOUNT`.

    share_proxy.py DELAY_MS PORT_FILE [SFTP_SERVER [STATS_FILE]]

Writes the port it listens on to PORT_FILE, then serves until killed.

With STATS_FILE, it also counts what each connection asked of the server and
appends one line per connection once the client has hung up:

    LABEL <tab> requests N <tab> busy-ms B <tab> most-in-flight K <tab> TYPE=N ...

With SHARE_TRACE set to a file, it also appends a line per request, for
looking at what ran side by side with what:

    LABEL <tab> ARRIVAL-ms <tab> ANSWERED-ms <tab> TYPE <tab> PATH

times from the connection's first request, PATH the request's first string
(a path for most requests, a handle's bytes as hex for READDIR and CLOSE).

LABEL is the text of STATS_FILE.label when the connection came (one mount,
one job, for the benchmark scripts), "-" without it. Requests are SFTP
packets from the client, by type (extended ones by their name, as
"posix-rename@openssh.com"). busy-ms is the time at least one request was
waiting for its answer, measured here from its arrival to its answer's
departure, so that busy-ms / (2 x DELAY_MS) is the number of round trips
made one after another; a job whose requests all overlapped has few.
"""
import asyncio
import collections
import os
import struct
import sys
import time

HOST = "127.0.0.1"  # the loopback only, never any other address

# SFTP version 3 packet types (draft-ietf-secsh-filexfer-02), as OpenSSH's
# sftp-server speaks them.
REQUEST_NAMES = {
    1: "INIT", 3: "OPEN", 4: "CLOSE", 5: "READ", 6: "WRITE", 7: "LSTAT",
    8: "FSTAT", 9: "SETSTAT", 10: "FSETSTAT", 11: "OPENDIR", 12: "READDIR",
    13: "REMOVE", 14: "MKDIR", 15: "RMDIR", 16: "REALPATH", 17: "STAT",
    18: "RENAME", 19: "READLINK", 20: "SYMLINK", 200: "EXTENDED",
}
TYPE_INIT = 1
TYPE_VERSION = 2
TYPE_EXTENDED = 200


class PacketFramer:
    """Splits one direction's bytes into SFTP packets: uint32 length, then
    the packet. Calls on_packet(bytes of the packet) for each whole one."""

    def __init__(self, on_packet):
        self.buffer = bytearray()
        self.on_packet = on_packet

    def feed(self, chunk):
        self.buffer += chunk
        at = 0
        while len(self.buffer) - at >= 4:
            (length,) = struct.unpack_from(">I", self.buffer, at)
            if len(self.buffer) - at - 4 < length:
                break
            self.on_packet(bytes(self.buffer[at + 4:at + 4 + min(length, 512)]))
            at += 4 + length
        del self.buffer[:at]


class ConnectionStats:
    """What one client asked and how long the share was kept busy."""

    def __init__(self, label):
        self.label = label
        self.counts = collections.Counter()
        self.waiting = {}  # request id -> (arrival time, type, first string)
        self.trace = os.environ.get("SHARE_TRACE")
        self.traced = []
        self.start = None
        self.busy_since = None
        self.busy = 0.0
        self.most_in_flight = 0

    def request(self, packet):
        kind = packet[0]
        name = REQUEST_NAMES.get(kind, f"type{kind}")
        if kind == TYPE_EXTENDED and len(packet) >= 9:
            (size,) = struct.unpack_from(">I", packet, 5)
            name = packet[9:9 + size].decode("ascii", "replace")
        self.counts[name] += 1
        if kind == TYPE_INIT or len(packet) < 5:
            return
        (request_id,) = struct.unpack_from(">I", packet, 1)
        now = time.monotonic()
        if self.start is None:
            self.start = now
        if not self.waiting:
            self.busy_since = now
        first = ""
        if self.trace and len(packet) >= 9:
            (size,) = struct.unpack_from(">I", packet, 5)
            raw = packet[9:9 + size]
            first = raw.hex() if kind in (4, 5, 12) else raw.decode("utf-8", "replace")
            if kind == TYPE_EXTENDED and len(packet) >= 13 + size:
                (more,) = struct.unpack_from(">I", packet, 9 + size)
                first = packet[13 + size:13 + size + more].decode("utf-8", "replace")
        self.waiting[request_id] = (now, name, first)
        self.most_in_flight = max(self.most_in_flight, len(self.waiting))

    def answer(self, packet):
        if packet[0] == TYPE_VERSION or len(packet) < 5:
            return
        (request_id,) = struct.unpack_from(">I", packet, 1)
        asked = self.waiting.pop(request_id, None)
        if asked and self.trace:
            arrival, name, first = asked
            self.traced.append(f"{self.label}\t{(arrival - self.start) * 1000:.1f}"
                               f"\t{(time.monotonic() - self.start) * 1000:.1f}"
                               f"\t{name}\t{first}\n")
        if asked and not self.waiting:
            self.busy += time.monotonic() - self.busy_since

    def line(self):
        total = sum(self.counts.values())
        kinds = "\t".join(f"{k}={v}" for k, v in sorted(self.counts.items()))
        return (f"{self.label}\trequests {total}\tbusy-ms {self.busy * 1000:.1f}"
                f"\tmost-in-flight {self.most_in_flight}\t{kinds}\n")


async def delay_line(reader, write, close, delay, on_arrival=None, on_departure=None):
    """Copies chunks from reader to write, each DELAY seconds after it came."""
    queue = asyncio.Queue()

    async def read():
        while True:
            chunk = await reader.read(65536)
            if chunk and on_arrival:
                on_arrival(chunk)
            await queue.put((time.monotonic() + delay, chunk))
            if not chunk:
                return

    async def send():
        while True:
            due, chunk = await queue.get()
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            if not chunk:
                await close()
                return
            await write(chunk)
            if on_departure:
                on_departure(chunk)

    await asyncio.gather(read(), send())


def read_label(stats_file):
    try:
        with open(stats_file + ".label", encoding="utf-8") as source:
            return source.read().strip() or "-"
    except OSError:
        return "-"


async def serve_one(client_reader, client_writer, delay, sftp_server, stats_file):
    stats = ConnectionStats(read_label(stats_file)) if stats_file else None
    requests = PacketFramer(stats.request) if stats else None
    answers = PacketFramer(stats.answer) if stats else None
    server = await asyncio.create_subprocess_exec(
        sftp_server, stdin=asyncio.subprocess.PIPE, stdout=asyncio.subprocess.PIPE,
        stderr=asyncio.subprocess.DEVNULL)

    async def to_server(chunk):
        server.stdin.write(chunk)
        await server.stdin.drain()

    async def close_server():
        server.stdin.close()

    async def to_client(chunk):
        client_writer.write(chunk)
        await client_writer.drain()

    async def close_client():
        client_writer.close()

    try:
        await asyncio.gather(
            delay_line(client_reader, to_server, close_server, delay,
                       on_arrival=requests.feed if stats else None),
            delay_line(server.stdout, to_client, close_client, delay,
                       on_departure=answers.feed if stats else None))
    except (ConnectionError, BrokenPipeError):
        pass
    finally:
        if server.returncode is None:
            server.kill()
        await server.wait()
        if stats:
            with open(stats_file, "a", encoding="utf-8") as out:
                out.write(stats.line())
            if stats.trace and stats.traced:
                with open(stats.trace, "a", encoding="utf-8") as out:
                    out.writelines(stats.traced)


async def main():
    delay = float(sys.argv[1]) / 1000.0
    port_file = sys.argv[2]
    sftp_server = sys.argv[3] if len(sys.argv) > 3 else "/usr/lib/openssh/sftp-server"
    stats_file = sys.argv[4] if len(sys.argv) > 4 else None
    listener = await asyncio.start_server(
        lambda r, w: serve_one(r, w, delay, sftp_server, stats_file), HOST, 0)
    port = listener.sockets[0].getsockname()[1]
    with open(port_file, "w") as out:
        out.write(f"{port}\n")
    async with listener:
        await listener.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
