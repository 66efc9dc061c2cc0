#!/usr/bin/python3
"""Checks the shape of the source tree that the build cannot see.

    source_shape.py SRC      fails when SRC has an include cycle, a source over 400 lines, or
                             a window (SRC/U*.cpp, SRC/U*.h) that calls Qt's file classes
    source_shape.py --self   fails when the checks miss a cycle, a long file or a file call
                             planted in a scratch folder of their own

A cycle is counted between modules: a header, its source and the sources of its two sides
(name_posix.cpp, name_win.cpp) are one module.
"""
import os
import re
import sys
import tempfile

MAX_LINES = 400
FILE_CLASSES = re.compile(r'#include <(QFile|QFileInfo|QDir|QSaveFile|QTemporaryFile)>'
                          r'|\b(QFile|QFileInfo|QDir|QSaveFile)(::|\s*\(|\s+\w+\s*[({;])')


def sources(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith(('.h', '.cpp')):
                found[name] = os.path.join(folder, name)
    return found


def module(name):
    return re.sub(r'_(posix|win)$', '', re.sub(r'\.(h|cpp)$', '', name))


def cycles(found):
    graph = {}
    for name, path in found.items():
        with open(path, encoding='utf-8') as text:
            for included in re.findall(r'#include "([^"]+)"', text.read()):
                included = os.path.basename(included)
                if included in found and module(included) != module(name):
                    graph.setdefault(module(name), set()).add(module(included))
    # Tarjan's strongly connected components; each one of more than one module is a cycle.
    index, low, stack, on_stack, result = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            component = []
            while True:
                other = stack.pop()
                on_stack.discard(other)
                component.append(other)
                if other == node:
                    break
            if len(component) > 1:
                result.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return result


def problems(root):
    found = sources(root)
    told = ['include cycle: ' + ' <-> '.join(c) for c in cycles(found)]
    for name, path in sorted(found.items()):
        with open(path, encoding='utf-8') as text:
            content = text.read()
        lines = content.count('\n')
        if lines > MAX_LINES:
            told.append('%s: %d lines, more than %d' % (path, lines, MAX_LINES))
        if os.path.dirname(path) == os.path.normpath(root) and name.startswith('U') \
                and FILE_CLASSES.search(content):
            told.append('%s: a window calls Qt\'s file classes' % path)
    return told


def self_test():
    planted = {
        'a.h': '#include "b.h"\n',
        'b.h': '#pragma once\n',
        'b_posix.cpp': '#include "b.h"\n#include "a.h"\n',
        'long.cpp': '\n' * (MAX_LINES + 1),
        'Uform.cpp': '#include <QFile>\n',
    }
    with tempfile.TemporaryDirectory(prefix='source-shape-') as root:
        for name, text in planted.items():
            with open(os.path.join(root, name), 'w', encoding='utf-8') as out:
                out.write(text)
        told = problems(root)
    wanted = ['include cycle: a <-> b', 'long.cpp: %d lines' % (MAX_LINES + 1),
              'Uform.cpp: a window calls']
    missed = [w for w in wanted if not any(w in t for t in told)]
    for w in missed:
        print('missed: ' + w)
    return 1 if missed or len(told) != len(wanted) else 0


def main():
    if sys.argv[1:] == ['--self']:
        return self_test()
    told = problems(sys.argv[1])
    for line in told:
        print(line)
    return 1 if told else 0


if __name__ == '__main__':
    sys.exit(main())
