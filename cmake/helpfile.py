#!/usr/bin/env python3
"""Checks the help sources and compiles them into the help file.

Usage: helpfile.py check <help folder> [<project>.hhp]
       helpfile.py build <help folder> <project>.hhp <output .chm> [chmcmd]

check: every link of every page (href, src) and every Local of the contents
and the index must name a file of the folder, and an anchor after "#" must
exist in that file; every page must be listed in the project's [FILES] and
every listed file must exist; the pages must be plain ASCII (special
characters are written as entities). Prints each fault and exits with 1 when
there is one.

build: check, then chmcmd compiles the project in the output's folder (the
project names the compiled file "Vantrel.chm" without a folder); the result
must be a compiled help file, else it is removed and the exit code is 1.
"""
import html.parser
import os
import re
import subprocess
import sys


class PageScanner(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.links = []      # (attribute value, line)
        self.anchors = set()
        self.title = False

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if value is None:
                continue
            if name in ('href', 'src'):
                self.links.append((value, self.getpos()[0]))
            elif name == 'id' or (tag == 'a' and name == 'name'):
                self.anchors.add(value)
            elif tag == 'param' and name == 'value':
                pass
        if tag == 'param':
            values = dict(attrs)
            if (values.get('name') or '').lower() == 'local' and values.get('value'):
                self.links.append((values['value'], self.getpos()[0]))
        if tag == 'title':
            self.title = True


def scan(path):
    with open(path, 'rb') as f:
        data = f.read()
    faults = []
    for number, line in enumerate(data.split(b'\n'), 1):
        if any(b >= 0x80 or (b < 0x20 and b not in (9, 13)) for b in line):
            faults.append('%s:%d: not plain ASCII (use an entity)' % (path, number))
    scanner = PageScanner()
    scanner.feed(data.decode('latin-1'))
    scanner.close()
    return scanner, faults


def project_files(hhp):
    options, files, section = {}, [], None
    with open(hhp, encoding='latin-1') as f:
        for raw in f:
            line = raw.strip()
            if not line or line.startswith(';'):
                continue
            if line.startswith('[') and line.endswith(']'):
                section = line[1:-1].upper()
            elif section == 'OPTIONS' and '=' in line:
                key, value = line.split('=', 1)
                options[key.strip().lower()] = value.strip()
            elif section == 'FILES':
                files.append(line)
    return options, files


def check(folder, hhp=None):
    if hhp is None:
        found = [n for n in os.listdir(folder) if n.lower().endswith('.hhp')]
        if len(found) != 1:
            print('%s: expected one .hhp project' % folder, file=sys.stderr)
            return 2
        hhp = os.path.join(folder, found[0])

    names = {n.lower(): n for n in os.listdir(folder)}
    faults = []
    scanned = {}
    for name in sorted(names.values()):
        if re.search(r'\.(html?|hhc|hhk)$', name, re.I):
            scanner, page_faults = scan(os.path.join(folder, name))
            scanned[name.lower()] = scanner
            faults += page_faults
            if name.lower().endswith(('.htm', '.html')) and not scanner.title:
                faults.append('%s: no <title>' % name)

    def resolve(source, target, line):
        if re.match(r'^[a-z][a-z0-9+.-]*:', target, re.I):
            faults.append('%s:%d: link outside the help: %s' % (source, line, target))
            return
        path, _, anchor = target.partition('#')
        if not path:
            path = source
        if '/' in path or '\\' in path:
            faults.append('%s:%d: the help has no folders: %s' % (source, line, target))
            return
        if path.lower() not in names:
            faults.append('%s:%d: no such file: %s' % (source, line, path))
            return
        if names[path.lower()] != path:
            faults.append('%s:%d: letter case differs from the file %s: %s' % (source, line, names[path.lower()], path))
        if anchor:
            page = scanned.get(path.lower())
            if page is None or anchor not in page.anchors:
                faults.append('%s:%d: no anchor "%s" in %s' % (source, line, anchor, path))

    for key, scanner in scanned.items():
        for target, line in scanner.links:
            resolve(names[key], target, line)

    options, listed = project_files(hhp)
    project = os.path.basename(hhp)
    for key in ('contents file', 'index file', 'default topic'):
        if key in options:
            resolve(project, options[key], 0)
        else:
            faults.append('%s: no "%s" option' % (project, key))
    listed_lower = set()
    for entry in listed:
        listed_lower.add(entry.lower())
        if entry.lower() not in names:
            faults.append('%s: listed file does not exist: %s' % (project, entry))
    for name in names.values():
        if re.search(r'\.(html?|css|png|gif|jpg)$', name, re.I) and name.lower() not in listed_lower:
            faults.append('%s: %s is not listed under [FILES]' % (project, name))

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


def build(folder, hhp, chm, chmcmd='chmcmd'):
    if check(folder, hhp):
        return 1
    options, _ = project_files(hhp)
    out_dir, out_name = os.path.split(os.path.abspath(chm))
    if options.get('compiled file', '') != out_name:
        print('%s: "Compiled file" must be %s' % (hhp, out_name), file=sys.stderr)
        return 1
    os.makedirs(out_dir, exist_ok=True)
    if os.path.exists(chm):
        os.remove(chm)
    run = subprocess.run([chmcmd, '--verbosity', '0', os.path.abspath(hhp)], cwd=out_dir,
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    ok = run.returncode == 0 and os.path.exists(chm)
    if ok:
        with open(chm, 'rb') as f:
            ok = f.read(4) == b'ITSF'
    if not ok:
        sys.stderr.write(run.stdout)
        print('%s: chmcmd did not make a help file' % chm, file=sys.stderr)
        if os.path.exists(chm):
            os.remove(chm)
        return 1
    return 0


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == 'check':
        return check(*args[1:3])
    if len(args) in (4, 5) and args[0] == 'build':
        return build(*args[1:])
    print(__doc__.strip(), file=sys.stderr)
    return 2


if __name__ == '__main__':
    sys.exit(main())
