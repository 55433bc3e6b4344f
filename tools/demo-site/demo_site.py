#!/usr/bin/env python3
"""Demo torrent search site and online player page, on loopback only.

    python3 tools/demo-site/demo_site.py [--port 8808] [--host 127.0.0.1] [--verbose]
    python3 tools/demo-site/demo_site.py --listen-fd 3   (serves on a listening socket it is given)

GET /?s=<keyword>&p=<n>   result page, 20 hits a page, from a made-up catalogue
GET /okapi.php#!url=<l>   player page for the magnet link l
GET /okapi-report?hash=h  the player page reports its location.hash here
GET /okapi-reports        the last reports, oldest first, one a line (?clear=1 empties the list)

Standard library only. The catalogue is generated from the word lists below, the same on every run.
"""

import argparse
import collections
import datetime
import hashlib
import html
import ipaddress
import math
import signal
import socket
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HITS_PER_PAGE = 20
CATALOGUE_SIZE = 360
REPORTS_KEPT = 200
TRACKER = "udp://127.0.0.1:6969/announce"

# ---------------------------------------------------------------- catalogue

# Word lists in simplified and in traditional characters. Each hit is written in one of the two, so
# that about half of the names stay inside GB2312 and the others do not (體, 輯, 電 and the like).
SIMPLIFIED = {
    "titles": ["星河远航", "雾都来信", "白塔守望者", "长夜行舟", "青鸟归途", "山海旧梦", "赤潮之岸",
               "银杏街七号", "风起北原", "月下听潮", "沙海孤灯", "云端列车"],
    "singers": ["林晓岚", "周野", "Mira Solen", "Tobin Ray"],
    "subtitles": ["简体中字", "中英双字", "国语配音"],
    "movie": "电影", "anime": "动画", "episodes": "话", "pack": "合辑", "album": "音乐专辑",
    "lossless": "无损", "documentary": "纪录片", "dubbed": "国语中字",
}
TRADITIONAL = {
    "titles": ["霧都來信", "長夜行舟", "東風破曉", "龍門客棧外傳", "鐵軌盡頭", "雲端列車", "銀杏街七號",
               "風起北原"],
    "singers": ["陳子默", "蘇小魚", "Mira Solen", "Tobin Ray"],
    "subtitles": ["繁體中字", "中英雙字", "繁簡雙語"],
    "movie": "電影", "anime": "動畫", "episodes": "話", "pack": "合輯", "album": "音樂專輯",
    "lossless": "無損", "documentary": "紀錄片", "dubbed": "國語中字",
}
LATIN_TITLES = ["Silver Tide", "Ember Quay", "Tessaly Road", "Nightfall Orchard", "Kestrel Nine",
                "Marrow Bay", "Lumen Drift", "Cobalt Vesper", "Ashgrove", "Pale Meridian",
                "Orrin Vale", "Quillon Harbor"]
RESOLUTIONS = ["720p", "1080p", "2160p", "4K"]
SOURCES = ["BluRay", "WEB-DL", "HDTV", "WEBRip", "Remux"]
CODECS = ["x264", "x265", "HEVC", "AVC"]
FIRST_DAY = datetime.date(2019, 1, 1)
LAST_DAY = datetime.date(2026, 12, 17)


def _size_text(megabytes):
    if megabytes >= 1024:
        return f"{megabytes / 1024:.1f} GB"
    return f"{megabytes:.1f} MB"


def _speed_text(popularity):
    for floor, word in ((5000, "极快"), (2000, "快"), (500, "较快"), (100, "一般")):
        if popularity >= floor:
            return word
    return "慢"


def _entry(i):
    """One made-up hit; every choice is taken from a hash of i, so the catalogue never changes."""
    h = hashlib.sha256(f"varnel-demo-{i}".encode()).digest()
    pick = lambda lst, k: lst[h[k] % len(lst)]
    num = lambda k, lo, hi: lo + int.from_bytes(h[k:k + 2], "big") % (hi - lo + 1)
    w = TRADITIONAL if h[23] % 2 else SIMPLIFIED
    zh, latin, year = pick(w["titles"], 0), pick(LATIN_TITLES, 1), num(2, 1998, 2026)
    res, src, codec, subs = pick(RESOLUTIONS, 4), pick(SOURCES, 5), pick(CODECS, 6), pick(w["subtitles"], 7)
    kind = h[8] % 5
    if kind == 0:
        name = f"{zh} {latin} {year} {w['movie']} {res} {src} {codec} {subs}"
        files, mb = num(9, 1, 4), num(11, 1200, 30000)
    elif kind == 1:
        season, ep = num(9, 1, 4), num(11, 1, 24)
        name = f"{zh} 第{season}季 第{ep:02d}集 {latin} S{season:02d}E{ep:02d} {res} WEB-DL {subs}"
        files, mb = num(13, 1, 3), num(15, 180, 2400)
    elif kind == 2:
        eps = pick([12, 13, 24, 26, 52], 9)
        name = f"[{w['anime']}] {zh} {latin} 全{eps}{w['episodes']} {res} {w['pack']}"
        files, mb = eps + num(11, 0, 6), num(13, 4000, 60000)
    elif kind == 3:
        name = f"{pick(w['singers'], 9)} {w['album']} {latin} {year} FLAC {w['lossless']}"
        files, mb = num(11, 8, 30), num(13, 200, 1500)
    else:
        name = f"{w['documentary']} {zh} {latin} {year} {res} {w['dubbed']}"
        files, mb = num(9, 1, 10), num(11, 900, 8000)
    mb += h[17] / 256
    popularity = 1 + num(18, 0, 9999) ** 2 // 10000  # few hits are very popular
    day = FIRST_DAY + datetime.timedelta(days=num(20, 0, (LAST_DAY - FIRST_DAY).days))
    btih = hashlib.sha1(f"{i}:{name}".encode()).hexdigest()
    magnet = f"magnet:?xt=urn:btih:{btih}&dn={urllib.parse.quote(name, safe='')}"
    if h[22] % 3:
        magnet += "&tr=" + urllib.parse.quote(TRACKER, safe="")
    return {"name": name, "time": day.isoformat(), "files": str(files), "size": _size_text(mb),
            "popularity": str(popularity), "speed": _speed_text(popularity), "magnet": magnet}


def build_catalogue(size=CATALOGUE_SIZE):
    entries, seen, i = [], set(), 0
    while len(entries) < size:
        e = _entry(i)
        i += 1
        if e["name"] not in seen:
            seen.add(e["name"])
            entries.append(e)
    entries.sort(key=lambda e: e["time"], reverse=True)  # newest first
    return entries


CATALOGUE = build_catalogue()


def search(keyword):
    key = keyword.casefold()
    return [e for e in CATALOGUE if key in e["name"].casefold()]


# ---------------------------------------------------------------- pages

STYLE = """body{margin:0;font-family:sans-serif;background:#f3f4f6;color:#222}
header{background:#1f6f43;padding:14px 24px;display:flex;align-items:center;gap:24px}
header a.logo{color:#fff;font-size:22px;font-weight:bold;text-decoration:none}
form input{width:420px;padding:7px;border:0;border-radius:3px}
form button{padding:7px 18px;border:0;border-radius:3px;background:#f5c542;cursor:pointer}
main{max-width:960px;margin:0 auto;padding:12px 24px}
.m-item{background:#fff;margin:10px 0;padding:10px 16px;border-radius:4px;box-shadow:0 1px 2px #ccc}
.m-title{margin:4px 0;font-size:16px;color:#1a4f8b}
.m-meta{margin:4px 0;font-size:13px;color:#555}
.m-meta a{color:#1f6f43}
.m-pages a,.m-pages span{display:inline-block;margin:2px;padding:4px 10px;background:#fff;border-radius:3px}
.m-pages span.cur{background:#1f6f43;color:#fff}
footer{text-align:center;color:#888;font-size:12px;padding:20px}"""


def _page(title, body, style=""):
    # The charset declaration comes first in <head>, well inside the first 500 bytes, and unquoted:
    # the client looks for the exact bytes charset=utf-8 there.
    return (f'<!DOCTYPE html>\n<html lang="zh-CN">\n<head>\n<meta charset=utf-8>\n'
            f"<title>{html.escape(title)}</title>\n<style>\n{STYLE}{style}\n</style>\n</head>\n<body>\n"
            f"{body}\n<footer>Varnel 磁力搜索 · 演示站点 · 内容均为虚构</footer>\n</body>\n</html>\n")


def _hit_html(e):
    # The layout of a hit is fixed: the desktop client cuts the fields out of exactly these lines
    # (LF line ends, ": " before each value, two &nbsp; after it, the anchor's alt = word + " " + name).
    # The href keeps its raw "&" because the client copies the attribute text as it stands; a magnet
    # built by _entry holds only URL-safe characters, so nothing else in it needs escaping.
    name = html.escape(e["name"])
    return (f'<div class="m-item">\n<h3 class="m-title">{name}</h3>\n'
            f'<p class="m-meta">\n'
            f'添加时间: {e["time"]}&nbsp;&nbsp;文件数: {e["files"]}&nbsp;&nbsp;\n'
            f'文件大小: {e["size"]}&nbsp;&nbsp;\n'
            f'热度: {e["popularity"]}&nbsp;&nbsp;速度: '
            f'<span style="color: green; font-weight:bold;">{e["speed"]}</span> &nbsp;&nbsp;\n'
            f'<a href="{e["magnet"]}" alt="下载 {name}">磁力下载</a>\n</p>\n</div>')


def _page_link(keyword, n, text):
    return f'<a href="/?s={urllib.parse.quote(keyword, safe="")}&amp;p={n}">{text}</a>'


def result_page(keyword, page):
    hits = search(keyword)
    pages = max(1, math.ceil(len(hits) / HITS_PER_PAGE))
    shown = hits[(page - 1) * HITS_PER_PAGE:page * HITS_PER_PAGE] if page >= 1 else []
    kw = html.escape(keyword)
    parts = ['<header><a class="logo" href="/">Varnel磁力</a>\n'
             f'<form action="/" method="get"><input type="text" name="s" value="{kw}" '
             'placeholder="输入关键词，如 電影、1080p"><button type="submit">搜索</button></form></header>',
             "<main>",
             f'<p class="m-count">“{kw}” 共找到 <b>{len(hits)}</b> 条结果，第 {page} / {pages} 页</p>',
             '<div class="m-list">']
    parts += [_hit_html(e) for e in shown]
    if not shown:
        parts.append(f'<p class="m-empty">本页没有结果。{_page_link(keyword, 1, "回到第 1 页")}</p>')
    parts.append('</div>\n<nav class="m-pages">')
    if page > 1:
        parts.append(_page_link(keyword, page - 1, "上一页"))
    for n in range(max(1, page - 3), min(pages, page + 3) + 1):
        parts.append(f'<span class="cur">{n}</span>' if n == page else _page_link(keyword, n, str(n)))
    if page < pages:
        parts.append(_page_link(keyword, page + 1, "下一页"))
    parts.append("</nav>\n</main>")
    return _page(f"{keyword or '全部'} - Varnel磁力搜索 - 第{page}页", "\n".join(parts))


PLAYER_STYLE = """
.pl-head{font-size:18px}
.pl-screen{background:#111;height:300px;border-radius:6px;display:flex;flex-direction:column;
  align-items:center;justify-content:center;color:#ccc}
.pl-play{width:0;height:0;border-left:46px solid #eee;border-top:28px solid transparent;
  border-bottom:28px solid transparent;margin-bottom:14px}
#pl-link{display:block;word-break:break-all;background:#fff;padding:8px;border-radius:4px}"""

PLAYER_BODY = """<header><a class="logo" href="/">Varnel 在线播放</a></header>
<main>
<h2 class="pl-head">正在播放：<span id="pl-name"></span></h2>
<div class="pl-screen"><div class="pl-play"></div><div id="pl-state">正在缓冲…</div></div>
<p class="pl-label">磁力链接</p>
<code id="pl-link"></code>
</main>
<script>
(function () {
  'use strict';
  var MARK = '#!url=';
  function decode(s) { try { return decodeURIComponent(s); } catch (e) { return s; } }
  function linkFromHash(hash) {
    var i = hash.indexOf(MARK);
    return i < 0 ? '' : hash.substring(i + MARK.length);
  }
  // The fields are split before they are decoded: a name may hold "&" as %26.
  function nameFromLink(link) {
    var q = link.indexOf('?');
    var parts = q < 0 ? [] : link.substring(q + 1).split('&');
    for (var k = 0; k < parts.length; k++) {
      if (parts[k].substring(0, 3).toLowerCase() === 'dn=') { return decode(parts[k].substring(3)); }
    }
    return '';
  }
  function show() {
    var given = linkFromHash(location.hash || '');
    var link = decode(given);
    var name = nameFromLink(given);
    document.getElementById('pl-name').textContent = name;
    document.getElementById('pl-link').textContent = link || '（没有收到磁力链接）';
    document.getElementById('pl-state').textContent = link ? '正在缓冲…' : '没有可播放的内容';
    document.title = '正在播放：' + name;
  }
  function report() {
    var url = '/okapi-report?hash=' + encodeURIComponent(location.hash || '');
    if (typeof fetch === 'function') { fetch(url, {cache: 'no-store'}).catch(function () {}); }
    else { new Image().src = url; }
  }
  show();
  report();
  window.addEventListener('hashchange', function () { show(); report(); });
})();
</script>"""


def player_page():
    return _page("正在播放", PLAYER_BODY, PLAYER_STYLE)


def not_found_page(path):
    return _page("404 - 页面不存在",
                 f'<main><h2>404 页面不存在</h2><p>没有 {html.escape(path)} 这个页面。'
                 '<a href="/">回到首页</a></p></main>')


# ---------------------------------------------------------------- server

class Reports:
    """The last location.hash values that player pages sent back, for tests."""

    def __init__(self):
        self._items = collections.deque(maxlen=REPORTS_KEPT)
        self._lock = threading.Lock()

    def add(self, value):
        with self._lock:
            self._items.append(value.replace("\r", "%0D").replace("\n", "%0A"))

    def text(self, clear=False):
        with self._lock:
            lines = list(self._items)
            if clear:
                self._items.clear()
        return "".join(line + "\n" for line in lines)


def page_number(values):
    try:
        return int(values[0])
    except (IndexError, ValueError):
        return 1


class Handler(BaseHTTPRequestHandler):
    server_version = "VarnelDemo/1.0"

    def version_string(self):
        return self.server_version
    protocol_version = "HTTP/1.1"
    timeout = 30

    def _answer(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        ctype = "text/html; charset=utf-8"
        if url.path == "/":
            status, body = 200, result_page(query.get("s", [""])[0], page_number(query.get("p", [])))
        elif url.path == "/okapi.php":
            status, body = 200, player_page()
        elif url.path == "/okapi-report" and "hash" in query:
            self.server.reports.add(query["hash"][0])
            status, body = 204, ""
        elif url.path == "/okapi-reports":
            clear = query.get("clear", ["0"])[0] == "1"
            status, body, ctype = 200, self.server.reports.text(clear), "text/plain; charset=utf-8"
        else:
            status, body = 404, not_found_page(url.path)
        data = body.encode("utf-8")
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        return data

    def do_GET(self):
        data = self._answer()
        self.wfile.write(data)

    def do_HEAD(self):
        self._answer()

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("%s - %s\n" % (self.address_string(), fmt % args))


class DemoServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, verbose, listening=None):
        self.address_family = socket.AF_INET6 if ":" in address[0] else socket.AF_INET
        self.verbose = verbose
        self.reports = Reports()
        super().__init__(address, Handler, bind_and_activate=listening is None)
        if listening is not None:
            self.socket.close()
            self.socket = listening
            self.server_address = listening.getsockname()

    def handle_error(self, request, client_address):
        if self.verbose:  # a client that hangs up early is no news otherwise
            super().handle_error(request, client_address)


def loopback_host(text):
    host = "127.0.0.1" if text == "localhost" else text
    try:
        if ipaddress.ip_address(host).is_loopback:
            return host
    except ValueError:
        pass
    raise argparse.ArgumentTypeError(f"{text} is not a loopback address; the demo site binds loopback only")


def inherited_server(fd, verbose):
    """The server on a socket that its parent bound and listens on, loopback only. Connections
    that came before the server was ready wait in the socket's queue and are answered in order."""
    listening = socket.socket(fileno=fd)
    tcp = listening.family in (socket.AF_INET, socket.AF_INET6) and listening.type == socket.SOCK_STREAM
    if not tcp or not ipaddress.ip_address(listening.getsockname()[0]).is_loopback:
        listening.close()
        raise OSError(f"socket {fd} is no TCP socket on a loopback address")
    return DemoServer((listening.getsockname()[0], 0), verbose, listening)


def main(argv=None):
    parser = argparse.ArgumentParser(description="Demo torrent search site on loopback.")
    parser.add_argument("--port", type=int, default=8808, help="port, 0 for any free one (default 8808)")
    parser.add_argument("--host", type=loopback_host, default="127.0.0.1", help="loopback address to bind")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    parser.add_argument("--listen-fd", type=int, metavar="FD",
                        help="serve on this listening socket instead of binding one")
    args = parser.parse_args(argv)
    try:
        if args.listen_fd is not None:
            server = inherited_server(args.listen_fd, args.verbose)
        else:
            server = DemoServer((args.host, args.port), args.verbose)
    except OSError as e:
        where = f"socket {args.listen_fd}" if args.listen_fd is not None else f"{args.host}:{args.port}"
        print(f"demo site: cannot listen on {where}: {e.strerror or e}", file=sys.stderr)
        return 1

    def stop(signum, frame):
        # shutdown() waits for serve_forever() to return, so it must run on another thread.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGTERM, stop)
    host, port = server.server_address[:2]
    shown = f"[{host}]" if ":" in host else host
    print(f"demo site on http://{shown}:{port}", flush=True)
    try:
        server.serve_forever()
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
