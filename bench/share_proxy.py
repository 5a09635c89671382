#!/usr/bin/env python3
"""A slow share on the loopback, for bench/run share.

Listens on 127.0.0.1 only and, for each connection, starts OpenSSH's
sftp-server and passes the bytes both ways, holding each chunk DELAY_MS
milliseconds in each direction: a round trip costs 2 x DELAY_MS, as on a
distant NAS, while requests that are sent side by side stay side by side
(chunks are delayed, not queued behind each other). sshfs reaches it with
`sshfs -o directport=PORT 127.0.0.1:/library MOUNT`.

    share_proxy.py DELAY_MS PORT_FILE [SFTP_SERVER]

Writes the port it listens on to PORT_FILE, then serves until killed.
"""
import asyncio
import sys
import time

HOST = "127.0.0.1"  # the loopback only, never any other address


async def delay_line(reader, write, close, delay):
    """Copies chunks from reader to write, each DELAY seconds after it came."""
    queue = asyncio.Queue()

    async def read():
        while True:
            chunk = await reader.read(65536)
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

    await asyncio.gather(read(), send())


async def serve_one(client_reader, client_writer, delay, sftp_server):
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
            delay_line(client_reader, to_server, close_server, delay),
            delay_line(server.stdout, to_client, close_client, delay))
    except (ConnectionError, BrokenPipeError):
        pass
    finally:
        if server.returncode is None:
            server.kill()
        await server.wait()


async def main():
    delay = float(sys.argv[1]) / 1000.0
    port_file = sys.argv[2]
    sftp_server = sys.argv[3] if len(sys.argv) > 3 else "/usr/lib/openssh/sftp-server"
    listener = await asyncio.start_server(
        lambda r, w: serve_one(r, w, delay, sftp_server), HOST, 0)
    port = listener.sockets[0].getsockname()[1]
    with open(port_file, "w") as out:
        out.write(f"{port}\n")
    async with listener:
        await listener.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
