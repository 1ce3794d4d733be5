#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The quimbrel-clean authors
# MIT License (see https://opensource.org/license/mit)
# SPDX-License-Identifier: MIT
#
# Ansible's module check (validate-modules) asks for the GPLv3 header of
# Ansible's own modules and reports missing-gplv3-license: expected, as
# this module is MIT, like the program it runs.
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
    data file C(quimbrel.dat) with the built-in lists, as
    C(quimbrel-clean --clean) does; every other byte of the file stays as
    it was, and the file is saved safely, by default with a backup
    C(quimbrel.dat~).
  - Runs the C(quimbrel-clean) program installed on the managed host once
    per task, check and diff mode included, and reads its JSON output.
    Reports a change only where a list's bytes changed, so a second run
    reports none.
  - "Fails with the program's own one-line message, which names the file:
    C(quimbrel-clean: /home/anna/games/quimbrel/quimbrel.dat: File not
    found.), then the code and the place in parentheses; the failure's
    facts as the program's JSON gives them are in C(error)."
version_added: "1.1.0"
options:
  path:
    description:
      - The data file C(quimbrel.dat), or the game directory that holds it.
    type: path
    required: true
    aliases: [dest]
  lists:
    description:
      - The lists to clean, as C(quimbrel-clean --clean) takes them, in
        the order given.
      - Each is C(adding), C(subtracting), C(multiplying), C(dividing) or
        C(all) (in any case), or the menu's key for it, C(1) to C(5).
        They are checked before the program runs; at least one is needed.
    type: list
    elements: str
    default: [all]
  backup:
    description:
      - Keep the file as it was before the cleaning as the newest backup
        C(quimbrel.dat~), older ones moving on to C(quimbrel.dat.~2~) up to
        C(quimbrel.dat.~10~), so that C(quimbrel-clean --undo) brings the
        lists back.
      - With C(false) the program cleans with C(--no-backup).
      - A task that changes nothing keeps no backup.
    type: bool
    default: true
    version_added: "1.2.0"
  program:
    description:
      - The program to run; a bare name is looked up in the host's C(PATH).
    type: str
    default: quimbrel-clean
requirements:
  - quimbrel-clean 1.2.0 or later on the managed host
attributes:
  check_mode:
    support: full
    description: Runs C(quimbrel-clean --dry-run), which writes nothing and
      keeps no backup, and reports what a cleaning would change.
  diff_mode:
    support: full
    description: Shows each list named as the file held it and as the
      cleaning leaves it (in check mode, would leave it), from the same run.
author:
  - The quimbrel-clean maintainers (!UNKNOWN)
"""

EXAMPLES = r"""
- name: Clean every list of a pupil's game
  quimbrel.clean.quimbrel_clean:
    path: /home/anna/games/quimbrel

- name: Clean the adding and dividing lists of a data file, keeping no backup
  quimbrel.clean.quimbrel_clean:
    path: /srv/quimbrel/bram/quimbrel.dat
    lists: [adding, dividing]
    backup: false

- name: Clean with a program of one's own, as each pupil
  quimbrel.clean.quimbrel_clean:
    path: "/home/{{ item }}/games/quimbrel"
    program: /opt/quimbrel-clean/bin/quimbrel-clean
  become: true
  become_user: "{{ item }}"
  loop: [anna, bram, cato]
"""

RETURN = r"""
file:
  description: The data file, as the program named it.
  returned: success
  type: str
  sample: /home/anna/games/quimbrel/quimbrel.dat
lists:
  description: Each list named, once, with whether it changed (would
    change, in check mode).
  returned: success
  type: list
  elements: dict
  sample: [{"list": "Adding", "changed": true}]
backup_file:
  description: The backup of the file as it was before the cleaning.
  returned: when a backup was made (a change, C(backup) true, not in check mode)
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
LIST_WORDS = ("adding", "subtracting", "multiplying", "dividing", "all", "1", "2", "3", "4", "5")
LIST_HINT = "adding, subtracting, multiplying, dividing, all, or 1 to 5"


def list_problem(lists):
    """Why `lists` cannot be cleaned, as the program would say it, or None."""
    if not lists:
        return "lists: name at least one list (%s)" % LIST_HINT
    for name in lists:
        if name.lower() not in LIST_WORDS:
            return "lists: unknown list '%s' (%s)" % (name, LIST_HINT)
    return None


def program_message(stderr, rc):
    """The program's own line for a failure: the last line of standard
    error in its shape, else what little is known."""
    lines = [line for line in stderr.splitlines() if line.startswith(PROGRAM_PREFIX)]
    if lines:
        return lines[-1]
    return stderr.strip() or "quimbrel-clean ended with exit code %d" % rc


def json_lines(out):
    """The objects the program printed on standard output, one a line."""
    try:
        return [json.loads(line) for line in out.splitlines() if line.strip()]
    except ValueError:
        return []


# The name field's room, as the program's listing counts it.
NAME_CAPACITY = 20


def listing_text(lists, member):
    """The lists' entries in `member` as --show prints them, for a diff."""
    text = []
    for listed in lists:
        text.append(listed["list"])
        text.append("Rank  Score  Extra  Name")
        for entry in listed[member]:
            # "name" is the visible text; between quotes a quote is escaped too.
            line = '%4d  %5d  %5d  "%s"' % (entry["rank"], entry["score"], entry["extra"],
                                             entry["name"].replace('"', '\\"'))
            if entry["lengthByte"] > NAME_CAPACITY:
                line += " (length byte %d, more than the %d of the field)" % (
                    entry["lengthByte"], NAME_CAPACITY)
            text.append(line)
        text.append("")
    return "\n".join(text)


def command_for(program, params, check_mode):
    """The one run of the program for a task."""
    command = [program, "--format=json"]
    if check_mode:
        command.append("--dry-run")
    elif not params["backup"]:
        command.append("--no-backup")
    # The lists as --clean=LIST's value, so that the path is an operand;
    # behind "--" it is one even where it begins with "-".
    return command + ["--clean=" + ",".join(params["lists"]), "--", params["path"]]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True, aliases=["dest"]),
            lists=dict(type="list", elements="str", default=["all"]),
            backup=dict(type="bool", default=True),
            program=dict(type="str", default="quimbrel-clean"),
        ),
        supports_check_mode=True,
    )
    problem = list_problem(module.params["lists"])
    if problem:
        module.fail_json(msg=problem)
    program = module.params["program"]
    if "/" not in program:
        program = module.get_bin_path(program, required=True)

    command = command_for(program, module.params, module.check_mode)
    rc, out, err = module.run_command(command)
    # One operand: one object, a failure's too.
    objects = [o for o in json_lines(out) if isinstance(o, dict)]
    cleaned = objects[0] if len(objects) == 1 else None
    if rc != 0:
        failed = dict(msg=program_message(err, rc), rc=rc, stdout=out, stderr=err, cmd=command)
        if cleaned is not None:
            failed.update(file=cleaned.get("file"), error=cleaned.get("error"),
                          changed=bool(cleaned.get("changed")))
        module.fail_json(**failed)
    for line in err.splitlines():
        module.warn(line)
    if cleaned is None or "lists" not in cleaned:
        module.fail_json(msg="quimbrel-clean printed no JSON object of a cleaning", stdout=out,
                         stderr=err, cmd=command)

    result = dict(
        changed=cleaned["changed"],
        file=cleaned["file"],
        lists=[dict(list=listed["list"], changed=listed["changed"]) for listed in cleaned["lists"]],
    )
    if cleaned.get("backup"):
        result["backup_file"] = cleaned["backup"]
    if module._diff and not all("entriesBefore" in listed for listed in cleaned["lists"]):
        module.warn("no diff: quimbrel-clean 1.2.0 or later tells the lists before a cleaning")
    elif module._diff:
        result["diff"] = dict(
            before_header=cleaned["file"],
            after_header=cleaned["file"],
            before=listing_text(cleaned["lists"], "entriesBefore"),
            after=listing_text(cleaned["lists"], "entries"),
        )
    module.exit_json(**result)


if __name__ == "__main__":
    main()
