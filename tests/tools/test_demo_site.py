#!/usr/bin/env python3
"""Tests of tools/demo-site/demo_site.py: the server runs as a subprocess on 127.0.0.1, port 0.

Its pages are cut with the client's own result pattern, which the program named by
VARNEL_RESULT_PATTERN_PROGRAM prints (build/tests/search/page/print_result_pattern; CTest's
demo_site_tests sets it)."""

import functools
import html
import json
import os
import re
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import unittest
import urllib.error
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(HERE, "..", "..", "tools", "demo-site", "demo_site.py")

# The program that prints the desktop client's result pattern (CTest names it).
PATTERN_PROGRAM = os.environ.get("VARNEL_RESULT_PATTERN_PROGRAM", "")


@functools.lru_cache(maxsize=None)
def result_pattern():
    """The result pattern exactly as the client runs it, from the client's own code."""
    if not PATTERN_PROGRAM:
        raise AssertionError("VARNEL_RESULT_PATTERN_PROGRAM does not name the program that prints "
                             "the result pattern (CTest's demo_site_tests sets it)")
    run = subprocess.run([PATTERN_PROGRAM], capture_output=True, check=True, timeout=30)
    return run.stdout.decode("utf-8")


def result_re():
    return re.compile(result_pattern(), re.IGNORECASE | re.MULTILINE)
TITLE_RE = re.compile(r'<h3 class="m-title">(.*?)</h3>')
COUNT_RE = re.compile(r"共找到 <b>(\d+)</b> 条结果")
ENCODE_URI_COMPONENT_SAFE = "-_.!~*'()"


def start_server(*args):
    """Starts the demo site; returns (process, base address) once it has printed its line."""
    # Buffered output, as under a plain shell or CTest: the server must flush its line itself.
    env = {k: v for k, v in os.environ.items() if k != "PYTHONUNBUFFERED"}
    proc = subprocess.Popen([sys.executable, SERVER, "--port", "0", *args], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True, encoding="utf-8", env=env)
    sel = selectors.DefaultSelector()
    sel.register(proc.stdout, selectors.EVENT_READ)
    line = proc.stdout.readline() if sel.select(timeout=20) else ""
    sel.close()
    m = re.fullmatch(r"demo site on (http://127\.0\.0\.1:(\d+))\n", line)
    if not m or int(m.group(2)) == 0:
        proc.kill()
        raise AssertionError(f"server did not start: {line!r} {proc.communicate()[1]!r}")
    return proc, m.group(1)


def stop_server(proc, sig=signal.SIGTERM):
    proc.send_signal(sig)
    try:
        out, err = proc.communicate(timeout=15)
    except subprocess.TimeoutExpired:
        proc.kill()
        out, err = proc.communicate()
        raise AssertionError("server did not stop")
    return proc.returncode, out, err


def fetch(base, path, method="GET"):
    req = urllib.request.Request(base + path, method=method)
    try:
        with urllib.request.urlopen(req, timeout=10) as r:
            return r.status, r.headers, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def query(keyword, page=None):
    q = "/?s=" + urllib.parse.quote(keyword, safe="")
    return q if page is None else q + "&p=" + str(page)


def client_url_decode(data):
    """The client's page-wide decoding: every "%" and the two bytes after it become one byte."""
    digits = "0123456789ABCDEF"
    out, i = bytearray(), 0
    while i < len(data):
        if data[i] != 0x25:
            out.append(data[i])
            i += 1
            continue
        pair = [chr(b).upper() for b in data[i + 1:i + 3]]
        hi, lo = [digits.index(c) if c in digits else -2 for c in pair + ["?"] * (2 - len(pair))]
        value = (16 * hi + lo) % 256
        if value:
            out.append(value)
        i += 3
    return bytes(out)


def link_encode(text):
    """The client's encoding of a magnet link into the player address."""
    return "".join(chr(b) if 0x21 <= b <= 0x7A else "%%%02X" % b for b in text.encode("utf-8"))


def titles(page_text):
    return [html.unescape(t) for t in TITLE_RE.findall(page_text)]


class DemoSiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.proc, cls.base = start_server()

    @classmethod
    def tearDownClass(cls):
        stop_server(cls.proc)

    def page(self, path):
        status, headers, body = fetch(self.base, path)
        self.assertEqual(status, 200, path)
        self.assertTrue(headers["Content-Type"].startswith("text/html"), path)
        return body.decode("utf-8")

    def hits(self, keyword, page=None):
        return titles(self.page(query(keyword, page)))

    def all_hits(self, keyword):
        found, p = [], 1
        while True:
            names = self.hits(keyword, p)
            if not names:
                return found
            self.assertLessEqual(len(names), 20)
            found += names
            p += 1

    def test_pages_are_utf8_with_the_charset_declared_early(self):
        long_keyword = "長" * 400
        for path in ["/", query("電影"), query("Silver", 2), query("x", 999), query(long_keyword),
                     "/okapi.php", "/no/such/page"]:
            with self.subTest(path=path):
                status, headers, body = fetch(self.base, path)
                self.assertIn(status, (200, 404))
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                body.decode("utf-8")  # strict
                # The client counts the marker only when it starts at a 1-based position below 500.
                at = body.find(b"charset=utf-8")
                self.assertGreaterEqual(at, 0)
                self.assertLess(at, 499)
                self.assertNotIn(b"\r", body)

    def test_keyword_search_returns_matching_hits(self):
        for keyword in ["電影", "體", "輯", "繁", "1080p", "bluray", "SILVER", "林晓岚", "Drift 20", "全12話"]:
            with self.subTest(keyword=keyword):
                names = self.hits(keyword)
                self.assertTrue(names)
                self.assertLessEqual(len(names), 20)
                for name in names:
                    self.assertIn(keyword.casefold(), name.casefold())

    def test_search_agrees_with_the_whole_catalogue(self):
        everything = self.all_hits("")
        self.assertGreaterEqual(len(everything), 200)
        self.assertEqual(len(set(everything)), len(everything))
        for keyword in ["電影", "BluRay", "s02", "紀錄片", "no such thing at all"]:
            with self.subTest(keyword=keyword):
                expected = [n for n in everything if keyword.casefold() in n.casefold()]
                self.assertEqual(self.all_hits(keyword), expected)
                count = COUNT_RE.search(self.page(query(keyword)))
                self.assertEqual(int(count.group(1)), len(expected))

    def test_names_mix_scripts(self):
        names = self.all_hits("")
        text = "".join(names)
        for ch in "體輯繁電影电影中字":
            self.assertIn(ch, text)
        self.assertRegex(text, "[A-Za-z]")
        self.assertRegex(text, "[0-9]")

        def in_gb2312(name):
            try:
                name.encode("gb2312")
                return True
            except UnicodeEncodeError:
                return False
        # Both kinds are needed by the client: names its player link encoding can and cannot convert.
        inside = sum(map(in_gb2312, names))
        self.assertGreater(inside, len(names) // 5)
        self.assertLess(inside, len(names) - len(names) // 5)

    def test_keyword_case_and_encoding_do_not_matter(self):
        reference = self.hits("電影 1080p")
        self.assertTrue(reference)
        every_byte = "".join("%%%02X" % b for b in "電影 1080P".encode("utf-8"))
        for path in [query("電影 1080P"), "/?s=" + every_byte + "&p=1", "/?s=" + every_byte.lower() + "&p=1",
                     "/?s=%E9%9B%BB%E5%BD%B1+1080p"]:
            with self.subTest(path=path):
                self.assertEqual(titles(self.page(path)), reference)

    def test_paging(self):
        first, second = self.hits("", 1), self.hits("", 2)
        self.assertEqual(len(first), 20)
        self.assertEqual(len(second), 20)
        self.assertFalse(set(first) & set(second))
        total = int(COUNT_RE.search(self.page(query(""))).group(1))
        last = -(-total // 20)
        self.assertEqual(len(self.hits("", last)), total - 20 * (last - 1))
        for page in [last + 1, last + 50, 10 ** 30, 0, -1]:
            with self.subTest(page=page):
                text = self.page(query("", page))
                self.assertEqual(titles(text), [])
                self.assertEqual(int(COUNT_RE.search(text).group(1)), total)
        for bad in ["", "abc", "2.5", "1e3", "%E4%B8%AD"]:
            with self.subTest(p=bad):
                self.assertEqual(titles(self.page("/?s=&p=" + bad)), first)
        self.assertEqual(titles(self.page("/?s=")), first)
        self.assertEqual(titles(self.page("/")), first)

    def check_match(self, m, name, client_view):
        time_, files, size, popularity, speed, magnet, title = m.groups()
        self.assertRegex(time_, r"^\d{4}-\d{2}-\d{2}$")
        self.assertRegex(files, r"^[1-9]\d*$")
        self.assertRegex(size, r"^\d+\.\d (KB|MB|GB)$")
        self.assertRegex(popularity, r"^[1-9]\d*$")
        self.assertIn(speed, {"极快", "快", "较快", "一般", "慢"})
        self.assertTrue(title.startswith(" "))
        self.assertEqual(title[1:], name)
        self.assertRegex(magnet, r"^magnet:\?xt=urn:btih:[0-9a-fA-F]{40}&dn=")
        params = magnet.split("?", 1)[1].split("&")
        dn = [p[3:] for p in params if p.startswith("dn=")]
        self.assertEqual(len(dn), 1)
        if client_view:
            self.assertEqual(dn[0], name)
        else:
            self.assertRegex(dn[0], r"^[A-Za-z0-9%._~-]+$")
            self.assertEqual(urllib.parse.unquote(dn[0], errors="strict"), name)
        for p in params:
            if p.startswith("tr="):
                tracker = p[3:] if client_view else urllib.parse.unquote(p[3:])
                self.assertRegex(tracker, r"^(udp|http)://127\.0\.0\.1:\d+/")

    def test_hits_match_the_result_pattern(self):
        self.assertEqual(len(result_pattern()), 273)
        last = -(-int(COUNT_RE.search(self.page(query(""))).group(1)) // 20)
        for path in [query("", 1), query("", last), query("電影", 2), query("輯"), query("S01E")]:
            status, _, body = fetch(self.base, path)
            for client_view in (False, True):
                with self.subTest(path=path, client_view=client_view):
                    # The client matches the page after percent-decoding all of it.
                    text = client_url_decode(body).decode("utf-8") if client_view else body.decode("utf-8")
                    names = titles(text)
                    self.assertTrue(names)
                    matches = list(result_re().finditer(text))
                    self.assertEqual(len(matches), len(names))
                    for m, name in zip(matches, names):
                        self.check_match(m, name, client_view)

    def test_keyword_is_escaped_in_the_page(self):
        keyword = '<script>alert("x")</script>\'&'
        text = self.page(query(keyword))
        self.assertNotIn("<script>alert", text)
        self.assertIn(html.escape(keyword), text)
        self.assertEqual(titles(text), [])
        self.assertEqual(result_re().findall(text), [])

    def test_player_page_is_served(self):
        text = self.page("/okapi.php")
        for piece in ["#!url=", "decodeURIComponent", "encodeURIComponent", "/okapi-report?hash=",
                      "hashchange", "textContent", "正在播放"]:
            self.assertIn(piece, text)
        self.assertNotIn("innerHTML", text)
        self.assertNotIn("document.write", text)

    def test_player_script_shows_link_and_name(self):
        self.assertIsNotNone(shutil.which("node"),
                             "node is not installed: tools/setup.sh installs Debian's nodejs")
        script = re.search(r"<script>(.*?)</script>", self.page("/okapi.php"), re.S).group(1)
        plain = "magnet:?xt=urn:btih:" + "ab" * 20 + "&dn=星河 體 <img src=x onerror=f()> v2&tr=udp://127.0.0.1:6969/a"
        encoded_dn = "magnet:?xt=urn:btih:" + "cd" * 20 + "&dn=" + urllib.parse.quote("雲端列車 合輯", safe="")
        ampersand = "magnet:?xt=urn:btih:" + "12" * 20 + "&dn=Tom%20%26%20Jerry%201080p&tr=udp%3A%2F%2F127.0.0.1%3A6969"
        cases = [  # (location.hash, link shown, name shown)
            ("#!url=" + link_encode(ampersand), urllib.parse.unquote(ampersand), "Tom & Jerry 1080p"),
            ("#!url=" + link_encode(plain), plain, "星河 體 <img src=x onerror=f()> v2"),
            ("#!url=" + link_encode(encoded_dn), urllib.parse.unquote(encoded_dn), "雲端列車 合輯"),
            ("#!url=magnet:?xt=urn:btih:" + "ef" * 20 + "&dn=100%zz", "magnet:?xt=urn:btih:" + "ef" * 20
             + "&dn=100%zz", "100%zz"),
            ("", "（没有收到磁力链接）", ""),
        ]
        harness = r"""
const vm = require('vm');
const input = JSON.parse(require('fs').readFileSync(0, 'utf8'));
const els = {}, fetched = [], listeners = {}, states = [];
const ctx = {
  location: {hash: input.hashes[0]},
  document: {title: '', getElementById: id => (els[id] = els[id] || {textContent: ''})},
  window: {addEventListener: (t, f) => (listeners[t] = listeners[t] || []).push(f)},
  fetch: url => { fetched.push(url); return Promise.resolve(); },
  decodeURIComponent, encodeURIComponent,
};
const snap = () => states.push({name: els['pl-name'].textContent, link: els['pl-link'].textContent,
                                title: ctx.document.title});
vm.runInNewContext(input.script, ctx);
snap();
for (const h of input.hashes.slice(1)) {
  ctx.location.hash = h;
  (listeners.hashchange || []).forEach(f => f());
  snap();
}
console.log(JSON.stringify({states, fetched}));
"""
        run = subprocess.run(["node", "-e", harness], input=json.dumps({"script": script,
                             "hashes": [c[0] for c in cases]}), capture_output=True, text=True,
                             encoding="utf-8", timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        out = json.loads(run.stdout)
        self.assertEqual(len(out["states"]), len(cases))
        self.assertEqual(len(out["fetched"]), len(cases))
        for (hash_, link, name), state, url in zip(cases, out["states"], out["fetched"]):
            with self.subTest(hash=hash_):
                self.assertEqual(state["link"], link)
                self.assertEqual(state["name"], name)
                self.assertEqual(state["title"], "正在播放：" + name)
                self.assertTrue(url.startswith("/okapi-report?hash="))
                self.assertEqual(urllib.parse.unquote(url[len("/okapi-report?hash="):]), hash_)

    def report(self, value):
        status, _, _ = fetch(self.base, "/okapi-report?hash=" +
                             urllib.parse.quote(value, safe=ENCODE_URI_COMPONENT_SAFE))
        self.assertEqual(status, 204)

    def reports(self, clear=False):
        status, headers, body = fetch(self.base, "/okapi-reports" + ("?clear=1" if clear else ""))
        self.assertEqual(status, 200)
        self.assertTrue(headers["Content-Type"].startswith("text/plain"))
        return body.decode("utf-8").splitlines()

    def test_reports_round_trip(self):
        self.reports(clear=True)
        sent = ["#!url=" + link_encode("magnet:?xt=urn:btih:" + "12" * 20 + "&dn=星河 遠航"),
                "#!url=magnet:?xt=urn:btih:" + "34" * 20 + "&dn=%E4%B8%AD&tr=udp://127.0.0.1:1/a",
                "", "a+b c&d=e", "#中文 & <b>"]
        for value in sent:
            self.report(value)
        self.assertEqual(self.reports(), sent)
        self.report("two\nlines\r")
        self.assertEqual(self.reports(clear=True), sent + ["two%0Alines%0D"])
        self.assertEqual(self.reports(), [])
        self.assertEqual(fetch(self.base, "/okapi-report")[0], 404)  # no hash parameter

    def test_reports_keep_the_latest(self):
        self.reports(clear=True)
        sent = ["#n%d" % i for i in range(260)]
        for value in sent:
            self.report(value)
        kept = self.reports(clear=True)
        self.assertGreater(len(kept), 20)
        self.assertLess(len(kept), len(sent))
        self.assertEqual(kept, sent[-len(kept):])

    def test_unknown_paths_are_404(self):
        for path in ["/nope", "/okapi.php/x", "/index.html?s=a", "/%3Cb%3Ex"]:
            with self.subTest(path=path):
                status, headers, body = fetch(self.base, path)
                self.assertEqual(status, 404)
                self.assertTrue(headers["Content-Type"].startswith("text/html"))
                self.assertNotIn(b"<b>x", body)

    def test_head(self):
        status, headers, body = fetch(self.base, query("電影"), method="HEAD")
        self.assertEqual(status, 200)
        self.assertEqual(body, b"")
        self.assertEqual(int(headers["Content-Length"]), len(fetch(self.base, query("電影"))[2]))

    def test_a_stalled_client_does_not_block_others(self):
        with socket.create_connection(("127.0.0.1", int(self.base.rsplit(":", 1)[1])), timeout=10) as s:
            s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")  # request left unfinished
            self.assertTrue(self.hits("電影"))


class DemoSiteProcessTest(unittest.TestCase):
    def test_signals_stop_the_server_cleanly_and_quietly(self):
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(sig=sig):
                proc, base = start_server()
                self.assertEqual(fetch(base, "/?s=a")[0], 200)
                self.assertEqual(fetch(base, "/missing")[0], 404)
                # A client still connected, its request unfinished, must not hold the server up.
                stalled = socket.create_connection(("127.0.0.1", int(base.rsplit(":", 1)[1])), timeout=10)
                stalled.sendall(b"GET / HTTP/1.1\r\n")
                # Connections are accepted in turn: once a later one is answered, the server has
                # taken the stalled one too.
                self.assertEqual(fetch(base, "/?s=b")[0], 200)
                try:
                    code, out, err = stop_server(proc, sig)
                finally:
                    stalled.close()
                self.assertEqual(code, 0)
                self.assertEqual(out, "")
                self.assertEqual(err, "")  # no request log, no traceback

    def test_verbose_logs_requests(self):
        proc, base = start_server("--verbose")
        fetch(base, "/?s=abc&p=2")
        code, _, err = stop_server(proc)
        self.assertEqual(code, 0)
        self.assertIn("GET /?s=abc&p=2", err)

    def test_catalogue_is_the_same_on_every_run(self):
        first, base1 = start_server()
        second, base2 = start_server()
        try:
            for path in ["/?s=&p=1", "/?s=&p=7", query("電影", 2)]:
                self.assertEqual(fetch(base1, path)[2], fetch(base2, path)[2])
        finally:
            stop_server(first)
            stop_server(second)

    def test_refuses_addresses_other_than_loopback(self):
        for host in ["0.0.0.0", "192.168.1.10", "::", "example.invalid"]:
            with self.subTest(host=host):
                run = subprocess.run([sys.executable, SERVER, "--port", "0", "--host", host],
                                     capture_output=True, text=True, timeout=20)
                self.assertNotEqual(run.returncode, 0)
                self.assertNotIn("demo site on", run.stdout)
                self.assertIn("loopback", run.stderr)

    def test_busy_port_is_an_error(self):
        proc, base = start_server()
        try:
            run = subprocess.run([sys.executable, SERVER, "--port", base.rsplit(":", 1)[1]],
                                 capture_output=True, text=True, timeout=20)
            self.assertEqual(run.returncode, 1)
            self.assertEqual(run.stdout, "")
            self.assertNotIn("Traceback", run.stderr)
        finally:
            stop_server(proc)

    def test_serves_on_a_listening_socket_it_is_given(self):
        # The program binds the socket and starts the site on it: a request that comes before the
        # site is ready waits in the socket's queue and is answered.
        with socket.socket() as listening:
            listening.bind(("127.0.0.1", 0))
            listening.listen()
            port = listening.getsockname()[1]
            early = socket.create_connection(("127.0.0.1", port), timeout=20)
            early.sendall(b"GET /?s=Silver&p=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            proc = subprocess.Popen([sys.executable, "-I", SERVER, "--listen-fd", str(listening.fileno())],
                                    pass_fds=[listening.fileno()], stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, text=True)
        try:
            with early:
                answer = b""
                while chunk := early.recv(65536):
                    answer += chunk
            self.assertTrue(answer.startswith(b"HTTP/1.1 200 OK\r\n"), answer[:80])
            body = answer.split(b"\r\n\r\n", 1)[1]
            bound, base = start_server()
            try:
                self.assertEqual(body, fetch(base, "/?s=Silver&p=1")[2])
            finally:
                stop_server(bound)
            self.assertTrue(TITLE_RE.findall(body.decode("utf-8")))
        finally:
            code, out, err = stop_server(proc)
        self.assertEqual((code, out, err), (0, f"demo site on http://127.0.0.1:{port}\n", ""))

    def test_refuses_a_given_socket_that_is_no_loopback_tcp_listener(self):
        with socket.socket(socket.AF_UNIX) as unix, socket.socket() as anywhere:
            anywhere.bind(("0.0.0.0", 0))
            anywhere.listen()
            for given in (unix, anywhere):
                with self.subTest(family=given.family):
                    run = subprocess.run([sys.executable, SERVER, "--listen-fd", str(given.fileno())],
                                         pass_fds=[given.fileno()], capture_output=True, text=True,
                                         timeout=20)
                    self.assertEqual(run.returncode, 1)
                    self.assertEqual(run.stdout, "")
                    self.assertIn("loopback", run.stderr)
                    self.assertNotIn("Traceback", run.stderr)


if __name__ == "__main__":
    unittest.main()
