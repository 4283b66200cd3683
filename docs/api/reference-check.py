#!/usr/bin/env python3
"""Checks the generated API reference against the public headers it was made from.

    reference-check.py OUTPUT_DIR HEADER...

OUTPUT_DIR is Doxygen's (with xml/ and html/ in it). Two sources are compared, so that neither a name
missing from the reference nor a name without words in it goes unseen:
- the names the headers declare, read from their text: every exported function (VELLORA_API,
  VELLORA_C_API), class, struct, enum, type alias and constant, and the header-only templates of
  columns.h (its columns_detail internals excepted); each must be in the XML and in the HTML pages;
- everything public that Doxygen found in those headers (compounds, functions of every overload, fields,
  constants, aliases, enums and their values): each must have a description.
Exit status 1 with one line per problem.
"""

import os
import re
import sys
import xml.etree.ElementTree as ET

MEMBER_KINDS = {"function", "variable", "typedef", "enum", "define"}


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def declared_names(path):
    """The public names a header declares, as (kind, name); nested names carry their scope."""
    text = open(path, encoding="utf-8").read()
    # The column tables' internals are not public.
    text = re.sub(r"namespace columns_detail \{.*?\}  // namespace columns_detail", "", text, flags=re.S)
    text = strip_comments(text)
    text = re.sub(r"#define[^\n]*(\\\n[^\n]*)*", "", text)
    names = set()
    for m in re.finditer(r"\bVELLORA_(?:C_)?API\s+([^;{]*?)\b(\w+)\s*\(", text):
        names.add(("function", m.group(2)))
    for m in re.finditer(r"(?<!enum )\b(?:class|struct)\s+(?:VELLORA_API\s+)?(\w+)\s*\{", text):
        names.add(("struct", m.group(1)))
    for m in re.finditer(r"\btypedef\s+(?:struct|enum)\s+\w+\s*(?:\{[^}]*\}\s*)?(\w+)\s*;", text):
        names.add(("typedef", m.group(1)))
    for m in re.finditer(r"\benum\s+(?:class\s+)?(\w+)\s*\{([^}]*)\}", text):
        names.add(("enum", m.group(1)))
        for value in re.findall(r"(\w+)\s*(?:=[^,]*)?(?:,|$)", m.group(2).strip()):
            names.add(("enumvalue", value))
    for m in re.finditer(r"\busing\s+(\w+)\s*=", text):
        names.add(("typedef", m.group(1)))
    for m in re.finditer(r"\binline\s+constexpr\s+[\w:<> ]+?\s(\w+)\s*=", text):
        names.add(("variable", m.group(1)))
    # Header-only function templates at namespace level: "template <...>" and a declaration at column 0.
    for m in re.finditer(r"^template\s*<[^>]*>\s*\n[\w:<>, ]+?\s(\w+)\s*\(", text, flags=re.M):
        names.add(("function", m.group(1)))
    return names


def has_words(element):
    return element is not None and "".join(element.itertext()).strip() != ""


def described(element):
    return any(has_words(element.find(tag)) for tag in ("briefdescription", "detaileddescription",
                                                        "inbodydescription"))


def reference_entries(xml_dir, header_names):
    """Everything Doxygen documented from the headers: (kind, qualified name, described)."""
    entries = []
    index = ET.parse(os.path.join(xml_dir, "index.xml")).getroot()
    for compound in index.findall("compound"):
        if compound.get("kind") not in {"class", "struct", "namespace", "file"}:
            continue
        root = ET.parse(os.path.join(xml_dir, compound.get("refid") + ".xml")).getroot()
        for definition in root.findall("compounddef"):
            location = definition.find("location")
            where = os.path.basename(location.get("file", "")) if location is not None else ""
            if definition.get("kind") != "namespace" and where not in header_names:
                continue
            scope = definition.findtext("compoundname")
            entries.append((definition.get("kind"), scope, described(definition)))
            entries += member_entries(definition, scope, header_names)
    return entries


def member_entries(definition, scope, header_names):
    entries = []
    for member in definition.iter("memberdef"):
        location = member.find("location")
        if member.get("kind") not in MEMBER_KINDS or member.get("prot") not in (None, "public"):
            continue
        if location is None or os.path.basename(location.get("file", "")) not in header_names:
            continue
        name = scope + "::" + member.findtext("name")
        if member.get("kind") == "function":
            name += member.findtext("argsstring", "")
        entries.append((member.get("kind"), name, described(member)))
        for value in member.findall("enumvalue"):
            entries.append(("enumvalue", scope + "::" + value.findtext("name"), described(value)))
    return entries


def main(argv):
    if len(argv) < 3:
        sys.exit("usage: reference-check.py OUTPUT_DIR HEADER...")
    output, headers = argv[1], argv[2:]
    xml_dir, html_dir = os.path.join(output, "xml"), os.path.join(output, "html")
    if not os.path.exists(os.path.join(xml_dir, "index.xml")):
        sys.exit(f"reference-check: no {xml_dir}/index.xml: build the target vellora_api_reference first")
    header_names = {os.path.basename(h) for h in headers}
    problems = []

    entries = reference_entries(xml_dir, header_names)
    for kind, name, has_description in entries:
        if not has_description:
            problems.append(f"no description in the reference: {kind} {name}")
    in_reference = {re.sub(r"\(.*", "", name).split("::")[-1] for _, name, _ in entries}
    html = "".join(open(os.path.join(html_dir, f), encoding="utf-8", errors="replace").read()
                   for f in os.listdir(html_dir) if f.endswith(".html"))
    declared = set()
    for header in headers:
        for kind, name in sorted(declared_names(header)):
            declared.add(name)
            if name not in in_reference:
                problems.append(f"{os.path.basename(header)}: {kind} {name} is not in the reference")
            elif not re.search(r"\b" + re.escape(name) + r"\b", html):
                problems.append(f"{os.path.basename(header)}: {kind} {name} is in no HTML page")
    if len(declared) < 10:  # a header the patterns no longer read would pass unseen
        problems.append(f"only {len(declared)} public names read from the headers: {sorted(declared)}")

    for problem in problems:
        print("reference-check: " + problem, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"reference-check: {len(declared)} public names of {len(headers)} headers, "
          f"{len(entries)} entries of the reference, all described")


if __name__ == "__main__":
    main(sys.argv)
