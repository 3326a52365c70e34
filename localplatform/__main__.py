"""``python -m localplatform [port] [--host HOST] [--token TOKEN]``: serve until stopped.

Prints the REST base address on the first line of its output once it accepts requests. The
token defaults to ``LUMORA_JOB_TOKEN`` from the environment, else the built-in local token.
"""

import argparse
import os
import signal
import sys

from .server import DEFAULT_TOKEN, Platform


def main(argv=None):
    parser = argparse.ArgumentParser(prog="python -m localplatform")
    parser.add_argument("port", nargs="?", type=int, default=0, help="port (0: any free port)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--token", default=os.environ.get("LUMORA_JOB_TOKEN") or DEFAULT_TOKEN)
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    args = parser.parse_args(argv)

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    def ready(platform):
        print(platform.url, flush=True)

    try:
        Platform(token=args.token).serve_forever(args.host, args.port, quiet=args.quiet, ready=ready)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
