#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets.

    python3 tools/make-fuzz-corpus.py --pattern-program PRINT_RESULT_PATTERN OUTPUT_DIR

Makes OUTPUT_DIR/<target>/ for every fuzz target, each with a handful of small seeds: the texts
the program really meets (keywords, result pages, header blocks, addresses, cookie texts) and a
few that are wrong on purpose. The result pattern is the program's own, printed by the small
print_result_pattern program of the build. The same seeds on every run; standard library only.
"""

import argparse
import hashlib
import pathlib
import random
import subprocess

# The program's result pattern, read once from the program that prints it (--pattern-program).
RESULT_PATTERN = ""


def literal_pieces(pattern):
    """The runs of literal characters in a pattern of the matcher's dialect, each at least two
    characters long: what a hit must contain word for word. \\x22 is a double quote; classes,
    groups, quantifiers, "." and the other escapes end a run."""
    pieces, run, i = [], "", 0
    while i < len(pattern):
        c = pattern[i]
        if pattern.startswith("\\x", i):
            run += chr(int(pattern[i + 2:i + 4], 16))
            i += 4
            continue
        if c == "[":
            i = pattern.index("]", i + 1) + 1
        elif c == "\\":
            i += 2
        elif c in "()*?.":
            i += 1
        else:
            run += c
            i += 1
            continue
        if len(run) > 1:
            pieces.append(run)
        run = ""
    if len(run) > 1:
        pieces.append(run)
    return list(dict.fromkeys(pieces))


def dictionary(words):
    """A libFuzzer dictionary: one quoted entry a line, bytes outside printable ASCII escaped."""
    lines = []
    for word in words:
        escaped = "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'"\\' else f"\\x{b:02X}"
                          for b in word.encode())
        lines.append(f'"{escaped}"')
    return "\n".join(lines) + "\n"


def gbk(text):
    return text.encode("gbk")


def provider_fields(strings, tail=b""):
    """Input for FuzzedDataProvider: ConsumeRandomLengthString ends a string at a backslash
    followed by any other byte; the integral and boolean values are taken from the end."""
    out = b""
    for s in strings:
        out += s.replace(b"\\", b"\\\\") + b"\\ "
    return out + tail


def hit(i, name, case_upper=False):
    digest = hashlib.sha1(str(i).encode()).hexdigest()
    magnet = f"magnet:?xt=urn:btih:{digest}&amp;dn=%E6%98%9F{i}"
    meta = '<P CLASS="M-META">' if case_upper else '<p class="m-meta">'
    return ("\n" + meta + "\n"
            f"添加时间: 2024-0{1 + i % 9}-1{i % 10}&nbsp;&nbsp;文件数: {i + 1}&nbsp;&nbsp;\n"
            f"文件大小: {i}.5 GB&nbsp;&nbsp;\n"
            f"热度: {100 * i}&nbsp;&nbsp;速度: "
            '<span style="color: green; font-weight:bold;">快</span> &nbsp;&nbsp;\n'
            f'<a href="{magnet}" alt="下载 {name}">磁力下载</a>\n</p>\n')


def result_page(names, **kw):
    body = "".join(hit(i, n, **kw) for i, n in enumerate(names))
    return gbk("<html><head><meta charset=utf-8></head><body>" + body + "</body></html>")


def seeds_url_codec():
    return [b"abc", gbk("星河远航 1080p"), b"%E4%B8%AD", b"a%2fb+c", b'100%"x', b"x%00y%",
            b"magnet:?xt=urn:btih:ABCDEF&dn=a b|c{}~", b"\t\x7f\x80\xff", gbk("體輯繁")]


def seeds_charset():
    return [gbk("中文 ASCII"), "中文 ✓ 😀".encode(), b"\xed\xa0\x80\xc0\xaf\xf4\x90\x80\x80",
            b"\x80\xa1\xa4\xd6\xd0", gbk("體輯") + b"\xff", "e\u0301a\u0308".encode(),
            "中文".encode("utf-16le"), b"\x81", b"plain",
            # A Unicode tag character, which iconv leaves out going into GB2312.
            "`\U000e002f".encode()]


def seeds_header_text():
    field_sets = [
        [b"Set-Cookie:", b";", b"; ", b"a=1; b=2", b"Set-Cookie: sid=42; path=/"],
        [b"set-cookie:", b";", b";", b"b=3; c=4; ", b"a=1; b=2"],
        [b"#\xd2\xfd\xba\xc5", b"#\xd2\xfd\xba\xc5", b"; ", b"a=deleted; ", b'x="q" y'],
        [b"Location:", b"\r\n", b"; ", b"a=x y", b"Location: http://h:8080/a\r\n"],
        [gbk("　"), b":", b"; ", gbk("名=值　; a=1"), gbk("　Name: 　值　")],
        [b"", b"", b"", b"", b"x; y; x; z; "],
        # A lead byte takes the separator after it as its second byte.
        [b"a", b";", b";", b"\xca;b=1; b=1", b"x\xca;;;y;x; "],
    ]
    return [provider_fields(fields, tail=bytes([i % 2, 1, 0, 0, 0])) for i, fields in
            enumerate(field_sets)]


def seeds_magnet_link():
    start = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567"
    return [gbk(start + "&amp;dn=繁體中字&amp;tr=udp://t.example:6969"),
            gbk(start + "&amp;dn=Tom & Jerry"), gbk("  MAGNET:?dn=a b#c%zz%41"),
            gbk(start + "&#38;dn=&#x4E2D;&#0;&#x110000;&lt;&bogus;&amp"),
            b"http://site.example/a.torrent", b"magnet:\x00?dn=\x80\xff\t"]


def seeds_url_split():
    return [b"HTTP://Example.COM:8080/A?B=1", b"https://host", b"host.example/x", b"http://h?q=1",
            b"httpsfoo.example/x", b"http://h:abc/", b"a.b.c.example", b"", b"http://h:99999999999/",
            gbk("http://中文.例子/路径"), b"xx http://inner/after"]


def seeds_response_headers():
    return [
        b"HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
        b"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2; HttpOnly\r\n\r\n",
        b"HTTP/1.1 301 Moved Permanently\r\nLocation: http://127.0.0.1:1\r\n"
        b"Content-Location: /x\r\n\r\n",
        b"HTTP/1.1 302 Found\r\nSet-Cookie: nosemicolon\r\nLocation:\r\n\r\n",
        b"HTTP/1.0 200\r\n" + b"X-Long: " + b"y" * 200 + b"\r\n\r\n",
        b"garbage without lines",
        # Stray line breaks inside header lines.
        b"HTTP/1.1 200 OK\r\nSet-Cooki\re: a=1;\r\nLocat\nion: /x\r\nX: \xfeSet-Cookie: b=2;\r\n\r\n",
        provider_fields([b"a=1; b=2"], b"\x01") + b"HTTP/1.1 200 OK\r\nSet-Cookie: b=3;\r\n\r\n",
    ]


def seeds_result_page():
    rng = random.Random(7)
    names = ["星河远航 Silver Tide 2019 1080p", "雾都来信 第2季 第05集", "A B", "體輯 x"]
    pages = [result_page(names[:1]), result_page(names), result_page(names[:2], case_upper=True)]
    crlf = result_page(names[:2]).replace(b"\n", b"\r\n")
    broken = bytearray(result_page(names[:3]))
    for _ in range(20):
        broken[rng.randrange(len(broken))] = rng.randrange(256)
    return pages + [crlf, bytes(broken), b"<html>no hits</html>"]


def seeds_regex_pattern():
    subject = result_page(["星河远航 Silver Tide"])
    cases = [
        (RESULT_PATTERN.encode(), subject),
        (b"(a)(b)?", b"ab a abab"),
        (gbk("#引号(.*?)#引号"), b'say "hi" and "bye"'),
        (b"(", b"unbalanced"),
        (b"[\\s|\\S]*?x", b"yyyy\nyyyyx"),
        (b"\\x22(\\w+)\\x22", b'"word"'),
        (b"^$", b"\n\n\n"),
        (b"(a+)+$", b"a" * 40 + b"b"),
        (b"<b>(.*?)</b>", b"<b>\xb0\x61</b><b>\x81\x40a</b><b>\x81</b>"),
        (b":(\\S.*?);", b":\xd6\xd0;:\x81;: \xff\x80;"),
    ]
    return [provider_fields([p, b"<$1>"], s + bytes([i % 2, 1, 1, i % 3 == 0])) for i, (p, s) in
            enumerate(cases)]


# Dictionaries for the targets whose input must hold whole words to get far: the result page's
# hits are built from the pattern's literal pieces.
DICTIONARIES = {
    "fuzz_result_page": lambda: literal_pieces(RESULT_PATTERN),
}

TARGETS = {
    "fuzz_url_codec": seeds_url_codec,
    "fuzz_charset": seeds_charset,
    "fuzz_header_text": seeds_header_text,
    "fuzz_url_split": seeds_url_split,
    "fuzz_response_headers": seeds_response_headers,
    "fuzz_result_page": seeds_result_page,
    "fuzz_magnet_link": seeds_magnet_link,
    "fuzz_regex_pattern": seeds_regex_pattern,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pattern-program", type=pathlib.Path, required=True,
                        help="the build's print_result_pattern")
    parser.add_argument("output", type=pathlib.Path)
    args = parser.parse_args()
    global RESULT_PATTERN
    RESULT_PATTERN = subprocess.run([str(args.pattern_program)], check=True,
                                    stdout=subprocess.PIPE).stdout.decode()
    out = args.output
    for target, make in TARGETS.items():
        folder = out / target
        folder.mkdir(parents=True, exist_ok=True)
        for i, seed in enumerate(make()):
            (folder / f"seed-{i:02d}").write_bytes(seed)
    for target, words in DICTIONARIES.items():
        (out / f"{target}.dict").write_text(dictionary(words()))
    print(f"seed corpora for {len(TARGETS)} targets in {out}")


if __name__ == "__main__":
    main()
