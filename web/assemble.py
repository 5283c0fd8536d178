"""The page's two forms from its parts: index.html, which loads mivlo-module.js, page.js and
mivlo.wasm beside it, and mivlo.html, which holds them all. Each gets a Content-Security-Policy
that lets it run its own script and module and connect nowhere else.

    python3 assemble.py WEB-DIR OUT VERSION
"""
import base64
import hashlib
import shutil
import sys
from pathlib import Path

web, out, version = Path(sys.argv[1]), Path(sys.argv[2]), sys.argv[3]
template = (web / "index.html").read_text(encoding="utf-8")
style = (web / "mivlo.css").read_text(encoding="utf-8")
scripts = ["mivlo-module.js", "page.js"]


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def page(csp, tags):
    text = template.replace("@STYLE@", style).replace("@VERSION@", version)
    return text.replace("@CSP@", "; ".join(csp)).replace("@SCRIPTS@", tags)


common = ["default-src 'none'", "style-src " + digest("\n" + style + "\n"), "img-src data:",
          "base-uri 'none'", "form-action 'none'"]

for name in scripts:
    shutil.copyfile(web / name, out / name)
served = page(common + ["script-src 'self' 'wasm-unsafe-eval'", "connect-src 'self'"],
              "\n".join(f'<script src="{name}"></script>' for name in scripts))
(out / "index.html").write_text(served, encoding="utf-8")

module = base64.b64encode((out / "mivlo.wasm").read_bytes()).decode()
bodies = [(web / name).read_text(encoding="utf-8") for name in scripts]
one = page(common + ["script-src " + " ".join(digest(b) for b in bodies) + " 'wasm-unsafe-eval'",
                     "connect-src 'none'"],
           f'<script id="mivlo-module" type="application/wasm;base64">{module}</script>\n' +
           "\n".join(f"<script>{b}</script>" for b in bodies))
(out / "mivlo.html").write_text(one, encoding="utf-8")
