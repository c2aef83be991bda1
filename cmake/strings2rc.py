#!/usr/bin/env python3
"""Builds the program's string table (.rc) from the plain tables in resources/strings.

Each table line is:   <id> "<text>"
with the escapes \\ \" \n \t inside the text; blank lines and lines starting
with # are skipped. Every entry is stored with its terminating NUL counted
in its length (the lookup hands out pointers into the table as C strings), and
an entry may hold at most 254 visible units because the lookup reads only the
low byte of each length word.
"""
import re
import sys

LINE = re.compile(r'^\s*(\d+)\s+"(.*)"\s*$')


def unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            i += 1
            if i >= len(text):
                sys.exit(f"{where}: dangling backslash")
            e = text[i]
            if e == 'n':
                out.append('\n')
            elif e == 't':
                out.append('\t')
            elif e in '\\"':
                out.append(e)
            else:
                sys.exit(f"{where}: unknown escape \\{e}")
        elif c == '"':
            sys.exit(f"{where}: write a quote as \\\"")
        else:
            out.append(c)
        i += 1
    return ''.join(out)


def rc_quote(text):
    out = []
    for c in text:
        if c == '"':
            out.append('""')
        elif c == '\\':
            out.append('\\\\')
        elif c == '\n':
            out.append('\\n')
        elif c == '\t':
            out.append('\\t')
        else:
            out.append(c)
    return ''.join(out)


def main():
    output = sys.argv[1]
    entries = {}
    for path in sorted(sys.argv[2:]):
        with open(path, encoding='utf-8') as f:
            for n, line in enumerate(f, 1):
                line = line.rstrip('\r\n')
                if not line.strip() or line.lstrip().startswith('#'):
                    continue
                where = f"{path}:{n}"
                m = LINE.match(line)
                if not m:
                    sys.exit(f"{where}: expected: <id> \"text\"")
                sid = int(m.group(1))
                if sid > 65535:
                    sys.exit(f"{where}: id {sid} out of range")
                if sid in entries:
                    sys.exit(f"{where}: id {sid} already defined at {entries[sid][1]}")
                text = unescape(m.group(2), where)
                units = len(text.encode('utf-16-le')) // 2
                if units > 254:
                    sys.exit(f"{where}: id {sid} holds {units} units, at most 254 fit")
                entries[sid] = (text, where)
    with open(output, 'w', encoding='utf-8', newline='\n') as f:
        f.write("// Generated from resources/strings; do not edit.\n")
        f.write("LANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\n")
        for sid in sorted(entries):
            text = entries[sid][0]
            if text:
                f.write(f'  {sid}, "{rc_quote(text)}\\0"\n')
            else:
                f.write(f'  {sid}, ""\n')
        f.write("END\n")


if __name__ == '__main__':
    main()
