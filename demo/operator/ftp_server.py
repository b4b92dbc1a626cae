#!/usr/bin/python3
"""Local FTP update server for the launcher's demo and tests (Debian's python3-pyftpdlib).

Serves ROOT read-only to one user; the games' packages lie in ROOT/BoardGame/<Game>/.
  /usr/bin/python3 ftp_server.py --host 127.0.0.1 --port 2121 --root DIR \
      --user player --password play
The launcher then reaches it as ftp://player:play@127.0.0.1:2121.
Prints "ready" on stdout once listening; SIGTERM or SIGINT stops it with exit status 0.
"""

import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def port_range(text):
    first, sep, last = text.partition("-")
    try:
        first, last = int(first), int(last if sep else first)
    except ValueError:
        raise argparse.ArgumentTypeError("expected FIRST-LAST")
    if not 0 < first <= last < 65536:
        raise argparse.ArgumentTypeError("expected FIRST-LAST within 1-65535")
    return range(first, last + 1)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Read-only FTP server for game packages.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=2121)
    parser.add_argument("--root", required=True, help="served folder; holds BoardGame/<Game>/")
    parser.add_argument("--user", default="player")
    parser.add_argument("--password", default="play")
    parser.add_argument("--passive-ports", type=port_range, default=range(30000, 30050),
                        metavar="FIRST-LAST", help="ports offered for passive data connections")
    args = parser.parse_args(argv)

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(True))

    logging.basicConfig(stream=sys.stderr, level=logging.INFO,
                        format="%(asctime)s ftp %(message)s", datefmt="%H:%M:%S")

    root = os.path.abspath(args.root)
    if not os.path.isdir(root):
        print("ftp_server: {} is not a folder".format(root), file=sys.stderr)
        return 1
    # The launcher lists /BoardGame/<Game>/; an empty tree still answers those listings.
    os.makedirs(os.path.join(root, "BoardGame"), exist_ok=True)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, root, perm="elr")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.passive_ports = args.passive_ports
    Handler.banner = "Game update server ready."
    # Whole files are small packages; a short idle time frees stuck sessions quickly.
    Handler.timeout = 120
    # Still slows down password guessing, without making a mistyped password feel stuck.
    Handler.auth_failed_timeout = 1

    try:
        server = FTPServer((args.host, args.port), Handler)
    except OSError as err:
        print("ftp_server: cannot listen on {}:{}: {}".format(args.host, args.port, err),
              file=sys.stderr)
        return 1
    server.max_cons = 64
    print("FTP: ftp://{}:{}@{}:{}/BoardGame/".format(
        args.user, "***", args.host, server.address[1]))
    print("ready", flush=True)

    # The first call logs the start; later rounds run the loop alone.
    server.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
    while not stopping:
        server.ioloop.loop(timeout=0.2, blocking=False)
    server.close_all()
    logging.info("stopped")
    return 0


if __name__ == "__main__":
    sys.exit(main())
