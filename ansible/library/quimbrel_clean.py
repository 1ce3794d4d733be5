#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) The quimbrel-clean authors. MIT License (see LICENSE).
"""Ansible module: cleans the high-score lists of a Quimbrel game's data
file on the managed host, through the installed quimbrel-clean and its JSON
output."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: quimbrel_clean
short_description: Clean the high-score lists in a Quimbrel data file
description:
  - Replaces one or all four of the high-score lists in the Quimbrel game's
    data file C(quimbrel.dat) in I(path) with the built-in lists, as
    C(quimbrel-clean --clean) does; every other byte of the file stays as
    it was, and the file is saved safely, with a backup C(quimbrel.dat~).
  - Runs the C(quimbrel-clean) program installed on the managed host and
    reads its JSON output. Reports a change only where a list's bytes
    changed, so a second run reports none.
  - In check mode it runs C(quimbrel-clean --dry-run), which writes
    nothing. In diff mode it shows the lists before and after.
  - "Fails with the program's own one-line message, which names the file:
    C(quimbrel-clean: /home/anna/games/quimbrel/quimbrel.dat: File not
    found.), then the code and the place in parentheses; the failure's
    facts as the program's JSON gives them are in C(error)."
version_added: "1.1.0"
options:
  path:
    description:
      - The game's directory, the one that holds C(quimbrel.dat).
    type: path
    required: true
  lists:
    description:
      - The lists to clean, as C(quimbrel-clean --clean) takes them, in
        the order given.
      - Each is C(adding), C(subtracting), C(multiplying), C(dividing) or
        C(all) (in any case), or the menu's key for it, C(1) to C(5).
    type: list
    elements: str
    default: [all]
  program:
    description:
      - The program to run; a bare name is looked up in the host's C(PATH).
    type: str
    default: quimbrel-clean
requirements:
  - quimbrel-clean on the managed host that prints JSON Lines
    (C(formatVersion) 2)
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
author:
  - The quimbrel-clean authors
"""

EXAMPLES = r"""
- name: Clean every list of a pupil's game
  quimbrel_clean:
    path: /home/anna/games/quimbrel

- name: Clean the adding and dividing lists with a program of one's own
  quimbrel_clean:
    path: /srv/quimbrel/bram
    lists: [adding, dividing]
    program: /opt/quimbrel-clean/bin/quimbrel-clean
"""

RETURN = r"""
file:
  description: The data file, as the program named it.
  returned: always
  type: str
  sample: /home/anna/games/quimbrel/quimbrel.dat
lists:
  description: Each list named, once, with whether it changed (would change,
    in check mode).
  returned: always
  type: list
  elements: dict
  sample: [{"list": "Adding", "changed": true}]
backup:
  description: The backup the run kept, or null (none was made, check mode).
  returned: always
  type: str
  sample: /home/anna/games/quimbrel/quimbrel.dat~
error:
  description: Where the program failed, its failure as its JSON tells it.
  returned: failure
  type: dict
  sample: {"message": "File not found", "code": 2, "kind": "I/O code 2", "location": "0001:0001"}
"""

import json

from ansible.module_utils.basic import AnsibleModule

PROGRAM_PREFIX = "quimbrel-clean: "


def program_message(stderr, rc):
    """The program's own line for a failure: the last line of standard
    error in its shape, else what little is known."""
    lines = [line for line in stderr.splitlines() if line.startswith(PROGRAM_PREFIX)]
    if lines:
        return lines[-1]
    return stderr.strip() or "quimbrel-clean ended with exit code %d" % rc


def json_lines(out):
    """The objects the program printed on standard output, one a line."""
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def listing_text(lists):
    """The lists as --show prints them, for a diff."""
    text = []
    for listed in lists:
        text.append(listed["list"])
        text.append("Rank  Score  Extra  Name")
        for entry in listed["entries"]:
            text.append('%4d  %5d  %5d  "%s"' % (entry["rank"], entry["score"], entry["extra"],
                                                 entry["name"]))
        text.append("")
    return "\n".join(text)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            lists=dict(type="list", elements="str", default=["all"]),
            program=dict(type="str", default="quimbrel-clean"),
        ),
        supports_check_mode=True,
    )
    program = module.params["program"]
    if "/" not in program:
        program = module.get_bin_path(program, required=True)

    def run(arguments):
        command = [program, "-C", module.params["path"]] + arguments
        rc, out, err = module.run_command(command)
        try:
            objects = json_lines(out)
        except ValueError:
            objects = None
        if rc != 0:
            failed = [o["error"] for o in objects or [] if isinstance(o, dict) and "error" in o]
            module.fail_json(msg=program_message(err, rc), rc=rc, stdout=out, stderr=err,
                             cmd=command, error=failed[0] if failed else None)
        for line in err.splitlines():
            module.warn(line)
        # One game directory: one object.
        if not objects or len(objects) != 1:
            module.fail_json(msg="quimbrel-clean printed no JSON object", stdout=out, stderr=err,
                             cmd=command)
        return objects[0]

    before = run(["--show", "--format=json"]) if module._diff else None
    clean = ["--format=json", "--clean"]
    if module.check_mode:
        clean.insert(0, "--dry-run")
    # Behind "--" every word is a list, even one that looks like an option.
    cleaned = run(clean + ["--"] + module.params["lists"])

    result = dict(
        changed=cleaned["changed"],
        file=cleaned["file"],
        lists=[dict(list=listed["list"], changed=listed["changed"]) for listed in cleaned["lists"]],
        backup=cleaned["backup"],
    )
    if module._diff:
        # What the file holds now, or in check mode would hold: its lists as
        # before, with those the cleaning wrote in their place.
        written = dict((listed["list"], listed["entries"]) for listed in cleaned["lists"])
        after = [dict(list=listed["list"], entries=written.get(listed["list"], listed["entries"]))
                 for listed in before["lists"]]
        result["diff"] = dict(
            before_header=cleaned["file"],
            after_header=cleaned["file"],
            before=listing_text(before["lists"]),
            after=listing_text(after),
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
