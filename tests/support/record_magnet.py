#!/usr/bin/python3
"""A torrent client's stand-in that records what the desktop handed it.

Registered as the desktop's handler for magnet links (tests/support/magnet_handler.h), it is
started with the records folder first and the URIs after it. Each start writes one JSON list of
the URIs it received, in order, to a file of its own in that folder, named so that the records
sort in the order of their starts.
"""
import json
import os
import sys
import time


def main() -> int:
    folder, uris = sys.argv[1], sys.argv[2:]
    name = f"{time.monotonic_ns():020d}-{os.getpid()}"
    partial = os.path.join(folder, name + ".partial")
    with open(partial, "w", encoding="utf-8") as record:
        json.dump(uris, record)
    os.rename(partial, os.path.join(folder, name + ".json"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
