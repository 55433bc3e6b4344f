#!/usr/bin/python3
"""Reads a magnet URI with libtorrent's parser, as a torrent client reads it.

Prints the v1 info-hash, the name and each tracker, one a line; on a URI the parser refuses,
"error: <why>" and exit code 1. Debian's python3-libtorrent.
"""
import sys

import libtorrent


def main() -> int:
    try:
        params = libtorrent.parse_magnet_uri(sys.argv[1])
    except RuntimeError as error:
        print(f"error: {error}")
        return 1
    print(params.info_hashes.v1)
    print(params.name)
    for tracker in params.trackers:
        print(tracker)
    return 0


if __name__ == "__main__":
    sys.exit(main())
