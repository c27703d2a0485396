#!/usr/bin/env python3
"""Checks the translation catalogues i18n/quorvin_*.ts.

Every message must be translated (no unfinished entry), still used by the
sources (no vanished or obsolete entry), and keep what the program fills in or
lays out: the same placeholders (%1, %n, ...), the same balanced markup tags,
the same number of line breaks and the same leading and trailing blanks. The
catalogues must also be up to date: lupdate run over src and qml on a copy of
them finds no text that they lack and none that they hold in vain.

  scripts/check-translations.py [--lupdate PATH]   check the catalogues
  scripts/check-translations.py --self-test        check the checks
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PLACEHOLDER = re.compile(r"%(?:L?[1-9][0-9]?|n)")
TAG = re.compile(r"<(/?)([A-Za-z][A-Za-z0-9]*)[^<>]*?(/?)>")
EDGE_BLANKS = " \n\t"
# The language list's names: the Polish catalogue writes the languages in their
# own names, the others keep the English ones.
POLISH_NAMES = {"French": "Français", "Russian": "Русский", "Spanish": "Español"}


def placeholders(text):
    return sorted(PLACEHOLDER.findall(text))


def tags(text):
    """The tag names in order of appearance, or None when they do not nest."""
    stack, names = [], []
    for closing, name, self_closing in TAG.findall(text):
        name = name.lower()
        names.append(("/" if closing else "") + name)
        if self_closing or name == "br":
            continue
        if closing:
            if not stack or stack.pop() != name:
                return None
        else:
            stack.append(name)
    return sorted(names) if not stack else None


def edges(text):
    head = text[: len(text) - len(text.lstrip(EDGE_BLANKS))]
    tail = text[len(text.rstrip(EDGE_BLANKS)):]
    return head, tail


def form_problems(source, form):
    """What a translated form breaks of its source text."""
    problems = []
    if not form:
        return ["empty translation"]
    if placeholders(form) != placeholders(source):
        problems.append("placeholders %s instead of %s" % (placeholders(form), placeholders(source)))
    source_tags, form_tags = tags(source), tags(form)
    if form_tags is None:
        problems.append("unbalanced tags")
    elif form_tags != source_tags:
        problems.append("tags %s instead of %s" % (form_tags, source_tags))
    if form.count("\n") != source.count("\n"):
        problems.append("%d line break(s) instead of %d" % (form.count("\n"), source.count("\n")))
    if edges(form) != edges(source):
        problems.append("leading or trailing blanks differ from the source")
    return problems


def messages(path):
    """(context, source, comment, numerus, translation element) of every message."""
    root = ET.parse(path).getroot()
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            yield (name, message.findtext("source") or "", message.findtext("comment") or "",
                   message.get("numerus") == "yes", message.find("translation"))


def catalogue_problems(path):
    language = re.sub(r".*_([a-z]{2})\.ts$", r"\1", path)
    problems = []
    for context, source, _comment, numerus, translation in messages(path):
        where = "%s: %s %r" % (os.path.basename(path), context, source)
        kind = translation.get("type") if translation is not None else "unfinished"
        if kind in ("vanished", "obsolete"):
            problems.append("%s: no longer in the sources (%s)" % (where, kind))
            continue
        if kind == "unfinished":
            problems.append("%s: unfinished" % where)
            continue
        forms = ([f.text or "" for f in translation.findall("numerusform")] if numerus
                 else [translation.text or ""])
        if not forms:
            problems.append("%s: no plural forms" % where)
        for form in forms:
            problems += ["%s: %s" % (where, p) for p in form_problems(source, form)]
        if context == "QObject" and source in POLISH_NAMES:
            wanted = POLISH_NAMES[source] if language == "pl" else source
            if forms != [wanted]:
                problems.append("%s: the language name must read %r" % (where, wanted))
    return problems


def keys(path, kinds):
    return {(c, s, m) for c, s, m, _n, t in messages(path)
            if (t.get("type") if t is not None else "unfinished") in kinds}


def freshness_problems(catalogues, lupdate):
    """Runs lupdate over the sources on copies of the catalogues."""
    problems = []
    with tempfile.TemporaryDirectory() as folder:
        copies = []
        for path in catalogues:
            copy = os.path.join(folder, os.path.basename(path))
            shutil.copyfile(path, copy)
            copies.append(copy)
        result = subprocess.run([lupdate, "-locations", "none", "-silent", "src", "qml", "-ts"] + copies,
                                cwd=ROOT, capture_output=True, text=True)
        if result.returncode != 0:
            return ["lupdate failed: " + result.stdout + result.stderr]
        for path, copy in zip(catalogues, copies):
            name = os.path.basename(path)
            live = {None, "unfinished"}
            new = keys(copy, live) - keys(path, live | {"vanished", "obsolete"})
            gone = keys(copy, {"vanished", "obsolete"}) - keys(path, {"vanished", "obsolete"})
            problems += ["%s: %s %r is not in the catalogue (run scripts/update-translations.sh)"
                         % (name, c, s) for c, s, _m in sorted(new)]
            problems += ["%s: %s %r is no longer in the sources" % (name, c, s) for c, s, _m in sorted(gone)]
    return problems


def self_test():
    cases = [
        ("Step %1:", "Étape %1 :", True),
        ("Step %1:", "Étape :", False),
        ("%1 of %2", "%2 sur %1", True),
        ("%n program(s)", "programmes", False),
        ("Changed to <b>%1</b> later", "Changé en <b>%1</b> plus tard", True),
        ("Changed to <b>%1</b> later", "Changé en <b>%1 plus tard", False),
        ("Changed to <b>%1</b> later", "Changé en </b>%1<b> plus tard", False),
        ("Changed to <b>%1</b> later", "Changé en <i>%1</i> plus tard", False),
        ("Saved.\n Close?", "Enregistré.\n Fermer ?", True),
        ("Saved.\n Close?", "Enregistré. Fermer ?", False),
        ("Auto start\n", "Démarrage auto", False),
        ("Sort by: ", "Trier par : ", True),
        ("Sort by: ", "Trier par :", False),
        (" min", "min", False),
        ("OK", "", False),
    ]
    failures = []
    for source, form, good in cases:
        if (not form_problems(source, form)) != good:
            failures.append("%r -> %r should be %s" % (source, form, "accepted" if good else "refused"))
    header = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="%s">\n'
    entries = {
        "finished": ('<translation>Oui</translation>', True),
        "unfinished": ('<translation type="unfinished">Oui</translation>', False),
        "vanished": ('<translation type="vanished">Oui</translation>', False),
        "obsolete": ('<translation type="obsolete">Oui</translation>', False),
    }
    with tempfile.TemporaryDirectory() as folder:
        for kind, (translation, good) in entries.items():
            path = os.path.join(folder, "quorvin_fr.ts")
            with open(path, "w", encoding="utf-8") as f:
                f.write(header % "fr_FR" + "<context><name>X</name><message><source>Yes</source>"
                        + translation + "</message></context></TS>\n")
            if (not catalogue_problems(path)) != good:
                failures.append("a %s entry should be %s" % (kind, "accepted" if good else "refused"))
        for language, name, good in [("pl", "Français", True), ("pl", "French", False),
                                     ("fr", "French", True), ("fr", "Français", False)]:
            path = os.path.join(folder, "quorvin_%s.ts" % language)
            with open(path, "w", encoding="utf-8") as f:
                f.write(header % language + "<context><name>QObject</name><message><source>French</source>"
                        + "<translation>%s</translation></message></context></TS>\n" % name)
            if (not catalogue_problems(path)) != good:
                failures.append("%s name %r should be %s" % (language, name, "accepted" if good else "refused"))
    for failure in failures:
        print("check-translations self-test:", failure)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    qt6_lupdate = "/usr/lib/qt6/bin/lupdate"
    parser.add_argument("--lupdate", default=qt6_lupdate if os.path.exists(qt6_lupdate) else "lupdate")
    parser.add_argument("--self-test", action="store_true")
    args = parser.parse_args()
    if args.self_test:
        return self_test()
    catalogues = sorted(glob.glob(os.path.join(ROOT, "i18n", "quorvin_*.ts")))
    if not catalogues:
        print("check-translations: no catalogue in", os.path.join(ROOT, "i18n"))
        return 1
    problems = []
    for path in catalogues:
        problems += catalogue_problems(path)
    problems += freshness_problems(catalogues, args.lupdate)
    for problem in problems:
        print("check-translations:", problem)
    if not problems:
        print("check-translations: %d catalogues complete and up to date" % len(catalogues))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
