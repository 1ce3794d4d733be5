"""The module quimbrel_clean run as Ansible runs it on a host, without
Ansible: its arguments in a file, its result as JSON on standard output,
the build's program behind it, through a wrapper that counts its runs.
  module_test.py <program> <sample maker>
"""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
MODULE = os.path.join(HERE, "plugins", "modules", "quimbrel_clean.py")
PROGRAM, MAKE_SAMPLE = sys.argv[1:3]
HINT = "(adding, subtracting, multiplying, dividing, all, or 1 to 5)"


def file_bytes(path):
    with open(path, "rb") as data:
        return data.read()


class ModuleTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)
        self.game = os.path.join(self.scratch.name, "pupil 17")
        os.mkdir(self.game)
        self.data = os.path.join(self.game, "quimbrel.dat")
        subprocess.run([MAKE_SAMPLE, self.data], check=True)
        self.sample = file_bytes(self.data)
        # Each run of the program adds a line.
        self.runs = os.path.join(self.scratch.name, "runs")
        self.wrapper = os.path.join(self.scratch.name, "quimbrel-clean")
        with open(self.wrapper, "w") as wrapper:
            wrapper.write('#!/bin/sh\necho "$*" >>"%s"\nexec "%s" "$@"\n' % (self.runs, PROGRAM))
        os.chmod(self.wrapper, 0o755)

    def run_module(self, check=False, diff=False, **options):
        """The module's result and how often it ran the program."""
        options.setdefault("path", self.game)
        options.update(program=self.wrapper, _ansible_check_mode=check, _ansible_diff=diff)
        arguments = os.path.join(self.scratch.name, "arguments.json")
        with open(arguments, "w") as out:
            json.dump({"ANSIBLE_MODULE_ARGS": options}, out)
        done = subprocess.run([sys.executable, MODULE, arguments], capture_output=True, text=True)
        result = json.loads(done.stdout)
        self.assertEqual(done.returncode, 1 if result.get("failed") else 0, done.stderr)
        runs = 0
        if os.path.exists(self.runs):
            with open(self.runs) as lines:
                runs = len(lines.readlines())
            os.remove(self.runs)
        return result, runs

    def cleaned(self, *lists):
        """The sample as the program cleans `lists` on a copy of its own."""
        copy = os.path.join(self.scratch.name, "copy")
        os.makedirs(copy, exist_ok=True)
        with open(os.path.join(copy, "quimbrel.dat"), "wb") as out:
            out.write(self.sample)
        subprocess.run([PROGRAM, "--no-backup", "--clean=" + ",".join(lists), copy], check=True,
                       capture_output=True)
        return file_bytes(os.path.join(copy, "quimbrel.dat"))

    def test_check_mode_with_a_diff_writes_nothing_and_tells_what_would_change(self):
        result, runs = self.run_module(check=True, diff=True, lists=["adding"])
        self.assertEqual(runs, 1)
        self.assertTrue(result["changed"])
        self.assertEqual(result["lists"], [{"list": "Adding", "changed": True}])
        self.assertNotIn("backup_file", result)
        self.assertEqual(file_bytes(self.data), self.sample)
        self.assertFalse(os.path.exists(self.data + "~"))
        diff = result["diff"]
        self.assertTrue(diff["before"].startswith("Adding\nRank  Score  Extra  Name\n"), diff)
        self.assertNotEqual(diff["before"], diff["after"])

    def test_a_run_with_a_diff_cleans_once_and_shows_the_lists_before_and_after(self):
        would, _ = self.run_module(check=True, diff=True)
        result, runs = self.run_module(diff=True)
        self.assertEqual(runs, 1)
        self.assertTrue(result["changed"])
        self.assertEqual(file_bytes(self.data), self.cleaned("all"))
        self.assertEqual(result["diff"], would["diff"])
        self.assertEqual(result["backup_file"], self.data + "~")
        self.assertEqual(file_bytes(self.data + "~"), self.sample)
        again, _ = self.run_module(diff=True)
        self.assertFalse(again["changed"])
        self.assertNotIn("backup_file", again)
        self.assertEqual(again["diff"]["before"], again["diff"]["after"])

    def test_the_diff_shows_a_list_as_show_prints_it(self):
        # The first two names of Adding: a quote, and a length byte past the field.
        record = bytearray(self.sample)
        first = 1031 + 2
        record[first:first + 4] = bytes([3]) + b'a"b'
        record[first + 25] = 255
        with open(self.data, "wb") as out:
            out.write(record)
        result, _ = self.run_module(check=True, diff=True, lists=["adding"])
        shown = subprocess.run([PROGRAM, "--show", self.game], check=True, capture_output=True,
                               text=True).stdout
        self.assertEqual(result["diff"]["before"], shown.split("\n\n")[0] + "\n")
        self.assertIn('"a\\"b"', result["diff"]["before"])
        self.assertIn("(length byte 255,", result["diff"]["before"])

    def test_path_is_the_data_file_or_its_directory_and_dest_names_it_too(self):
        for options in ({"path": self.game}, {"path": self.data}, {"dest": self.data}):
            with self.subTest(options=options):
                with open(self.data, "wb") as out:
                    out.write(self.sample)
                result, _ = self.run_module(backup=False, **options)
                self.assertEqual(result["file"], self.data)
                self.assertTrue(result["changed"])
                self.assertEqual(file_bytes(self.data), self.cleaned("all"))

    def test_backup_false_cleans_without_one(self):
        result, _ = self.run_module(backup=False, lists=["Dividing", "4"])
        self.assertTrue(result["changed"])
        self.assertNotIn("backup_file", result)
        self.assertFalse(os.path.exists(self.data + "~"))
        self.assertEqual(file_bytes(self.data), self.cleaned("dividing"))

    def test_wrong_lists_are_refused_before_the_program_runs(self):
        cases = [
            (["adding", "bogus"], "lists: unknown list 'bogus' " + HINT),
            (["6"], "lists: unknown list '6' " + HINT),
            (["-n"], "lists: unknown list '-n' " + HINT),
            ([], "lists: name at least one list " + HINT),
        ]
        for lists, message in cases:
            with self.subTest(lists=lists):
                result, runs = self.run_module(lists=lists)
                self.assertEqual((result["failed"], result["msg"], runs), (True, message, 0))
        self.assertEqual(file_bytes(self.data), self.sample)

    def test_lists_are_taken_in_any_case_and_as_the_menus_keys(self):
        result, _ = self.run_module(check=True, lists=["ADDING", "Subtracting", "3", "5"])
        self.assertEqual([listed["list"] for listed in result["lists"]],
                         ["Adding", "Subtracting", "Multiplying", "Dividing"])

    def test_a_failure_is_the_programs_line_with_its_facts(self):
        os.remove(self.data)
        for check in (False, True):
            with self.subTest(check=check):
                result, runs = self.run_module(check=check)
                self.assertEqual(runs, 1)
                self.assertTrue(result["failed"])
                self.assertEqual(result["msg"], "quimbrel-clean: %s: File not found. "
                                 "(I/O code 2 at 0001:0001)" % self.data)
                self.assertEqual((result["error"]["code"], result["error"]["location"]),
                                 (2, "0001:0001"))
                self.assertFalse(result["changed"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
