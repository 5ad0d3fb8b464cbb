#!/usr/bin/env python3
"""Checks the include structure of the PDF toolkit (pdf/).

Each folder of pdf/ may include its own headers and those of the folders
below it; an include of a higher folder's header, and so any two folders
including each other, is a violation. docs/structure.md explains the order.

  check_pdf_layers.py PDF_DIR     lists the violations; exit 1 if any
  check_pdf_layers.py --self-test runs the checker over small made-up trees
"""
import os
import re
import sys
import tempfile

# Bottom to top.
LAYERS = ["objects", "filters", "graphics", "fonts", "content", "render", "document", "annotations", "component"]
INCLUDE = re.compile(r'^\s*#\s*include\s*"pdf/([^/"]+)/([^"]+)"', re.M)
SOURCE_EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inc")


def violations(pdf_dir):
    """The violations under pdf_dir as (file, line, text) tuples."""
    found = []
    rank = {name: i for i, name in enumerate(LAYERS)}
    for entry in sorted(os.listdir(pdf_dir)):
        path = os.path.join(pdf_dir, entry)
        if not os.path.isdir(path):
            continue
        if entry not in rank:
            found.append((path, 0, "folder %r has no place in the layer order" % entry))
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(SOURCE_EXTENSIONS):
                    continue
                file = os.path.join(root, name)
                with open(file, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for m in INCLUDE.finditer(text):
                    target = m.group(1)
                    line = text.count("\n", 0, m.start()) + 1
                    if target not in rank:
                        found.append((file, line, "includes pdf/%s/%s: %r is no folder of the order"
                                      % (target, m.group(2), target)))
                    elif rank[target] > rank[entry]:
                        found.append((file, line, "%s includes the higher folder %s (pdf/%s/%s)"
                                      % (entry, target, target, m.group(2))))
    return found


def self_test():
    """Runs the checker over made-up trees: each case names its files and
    the number of violations expected."""
    cases = [
        ("clean: same folder and lower folders", {
            "objects/a.h": '#include "pdf/objects/b.h"\n',
            "content/c.cpp": '#include "pdf/objects/a.h"\n#include "pdf/fonts/f.h"\n',
            "component/d.cpp": '#include "pdf/render/r.h"\n#include <cstdio>\n',
        }, 0),
        ("lower includes higher", {"objects/a.cpp": '#include "pdf/document/vn_pd_base_doc.h"\n'}, 1),
        ("two folders include each other", {
            "graphics/g.cpp": '#include "pdf/content/vn_pd_resource.h"\n',
            "content/c.cpp": '#include "pdf/graphics/vn_pd_form.h"\n',
        }, 1),
        ("nested folder and spaced directive", {"filters/jbig2/x.cpp": '#  include "pdf/fonts/f.h"\n'}, 1),
        ("header counts too", {"render/r.h": '#include "pdf/annotations/a.h"\n'}, 1),
        ("unknown folder", {"extra/x.cpp": "\n"}, 1),
        ("include of an unknown folder", {"objects/x.cpp": '#include "pdf/nowhere/x.h"\n'}, 1),
        ("a comment or a string is no include", {"objects/x.cpp": '// see "pdf/document/x.h"\nconst char* s = "pdf/component/";\n'}, 0),
    ]
    failed = 0
    for title, files, expected in cases:
        with tempfile.TemporaryDirectory() as tmp:
            for rel, text in files.items():
                p = os.path.join(tmp, rel)
                os.makedirs(os.path.dirname(p), exist_ok=True)
                with open(p, "w", encoding="utf-8") as f:
                    f.write(text)
            got = violations(tmp)
            if len(got) != expected:
                failed += 1
                print("FAIL %s: %d violations, expected %d: %s" % (title, len(got), expected, got))
    print("%d of %d cases pass" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = violations(argv[1])
    for file, line, text in found:
        print("%s:%d: %s" % (file, line, text))
    if found:
        print("%d include(s) break the layer order of pdf/" % len(found))
        return 1
    print("pdf/ includes follow the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
