#!/usr/bin/python3
"""The options, exit statuses and error messages of egress-report."""

import json
import os
import re
import subprocess
import unittest
from pathlib import Path

from report_program import EMPTY_SNAPSHOT, HEALTHY_SNAPSHOT, PROGRAM, ProgramTest

SELECTOR = '{"route": {"auto_detect_interface": true}, "outbounds": [' \
           '{"tag": "proxy", "type": "selector"}, {"tag": "a", "type": "direct"},' \
           '{"tag": "b", "type": "trojan", "server": "198.51.100.10", "server_port": 443}]}'


ENDPOINT = {"adapters": {"rows": HEALTHY_SNAPSHOT["adapters"]["rows"]},
            "config": HEALTHY_SNAPSHOT["config"]}
SOCKET, = HEALTHY_SNAPSHOT["sockets"]["rows"]
OWNER, OTHER = 5, 11  # the interface that owns the source address of the socket, and another one


def with_sockets(*rows, **members):
    return EMPTY_SNAPSHOT | ENDPOINT | {"sockets": {"rows": [SOCKET | row for row in rows]}} | members


class ExitStatusTest(ProgramTest):
    """One test for each way to each status; each output has the same status."""

    def assert_status(self, status, snapshot, check, *arguments, error=""):
        for output in ("", "--json", "--json=details", "--explain"):
            result = self.diagnose_snapshot(snapshot, *arguments, output=output)
            self.assertEqual((result.status, result.error if output != "--json" else ""), (status, error))
            if output == "--json=details":
                self.assertEqual(json.loads(result.output)["crossCheck"]["status"], check)

    def test_0_if_the_system_agrees(self):
        self.assert_status(0, with_sockets({"routeInterfaceIndex": OWNER}), "AGREES")

    def test_0_if_the_system_settles_it(self):
        lost = {"localAddress": "192.0.2.9", "routeInterfaceIndex": OTHER}
        self.assert_status(0, with_sockets(lost), "SETTLES")

    def test_0_if_the_system_settles_it_under_os_routed(self):
        config = HEALTHY_SNAPSHOT["config"] | {"autoDetectInterface": False}
        self.assert_status(0, with_sockets({"routeInterfaceIndex": OTHER}, config=config), "SETTLES")

    def test_0_if_the_core_names_one_and_the_system_does_not_tell(self):
        self.assert_status(0, HEALTHY_SNAPSHOT, "UNKNOWN")

    def test_1_if_the_core_names_none_and_the_system_does_not_tell(self):
        self.assert_status(1, with_sockets({"localAddress": "192.0.2.9"}), "UNKNOWN")

    def test_1_if_the_system_disagrees(self):
        self.assert_status(1, with_sockets({"routeInterfaceIndex": OTHER}), "DISAGREES")

    def test_1_if_there_are_several(self):
        self.assert_status(1, with_sockets({"routeInterfaceIndex": OTHER},
                                           {"routeInterfaceIndex": OWNER, "localAddress": "192.168.1.50"}),
                           "SEVERAL")

    def test_1_if_there_is_no_way_out(self):
        self.assert_status(1, with_sockets({"routeInterfaceIndex": 0}), "NO_WAY_OUT")

    def test_1_if_the_engine_is_trying(self):
        trying = {"routeInterfaceIndex": OWNER, "state": "SYN_SENT"}
        self.assert_status(1, with_sockets(trying), "TRYING")

    def test_1_without_a_socket(self):
        self.assert_status(1, with_sockets(), "NO_SOCKET")

    def test_1_without_an_endpoint(self):
        self.assert_status(1, EMPTY_SNAPSHOT, "UNKNOWN")
        self.assert_status(1, EMPTY_SNAPSHOT | {"config": {"configStatus": "OK"}}, "UNKNOWN")
        # The answer does not need the lists that failed.
        self.assert_status(1, EMPTY_SNAPSHOT | {"sockets": {"enumFailed": True},
                                                "adapters": {"enumFailed": True}}, "UNKNOWN")

    def test_2_if_the_input_is_unusable(self):
        self.assert_cannot_run(self.diagnose_text("{}"))

    def test_2_if_the_snapshot_cannot_be_saved(self):
        target = self.folder / "no" / "saved.json"
        for arguments in (["--save-snapshot", target], ["--save-snapshot", self.folder]):
            result = self.diagnose_snapshot(HEALTHY_SNAPSHOT, *arguments)
            self.assert_not_saved(result, "--save-snapshot: cannot write")
            self.assertEqual(result.report, self.diagnose_snapshot(HEALTHY_SNAPSHOT).report)

    def test_3_if_a_list_that_the_answer_needs_has_failed(self):
        for key in ("sockets", "adapters"):
            self.assert_status(3, with_sockets({}) | {key: {"enumFailed": True}}, "UNKNOWN")
        # Another list is not needed.
        self.assert_status(0, HEALTHY_SNAPSHOT | {"routes": {"enumFailed": True}}, "UNKNOWN")

    def test_3_says_what_to_do(self):
        denied = {"enumFailed": True, "failureReason": "cannot read '/proc/1/fd': Permission denied"}
        result = self.diagnose_snapshot(with_sockets() | {"sockets": denied})
        self.assertEqual(result.error, "egress-report: sockets: cannot read '/proc/1/fd': Permission denied; "
                         "run egress-report as root, or as the user of the engine\n")


class HelpTest(ProgramTest):
    def test_help_lists_every_option_and_exit_status(self):
        result = self.run_program("--help")
        for option in ("--config FILE", "--answer TAG=FILE", "--answer-failed TAG", "--hint TAG",
                       "--pid N", "--process NAME", "--user USER", "--snapshot FILE",
                       "--snapshots-from FILE", "--save-snapshot FILE", "--max-file-size SIZE",
                       "--anonymize", "--explain", "--observe SECONDS", "--udp", "--json[=details]",
                       "--watch[=SECONDS]", "--prometheus FILE", "-h,--help", "--version",
                       "Exit status:\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "):
            self.assertIn(option, result.output)
        self.assertIn("In place of a FILE, '-' is standard input or output.",
                      " ".join(result.output.split()))
        self.assertEqual(self.run_program("-h").output, result.output)
        self.assertEqual((result.status, result.error), (0, ""))

    def test_version(self):
        result = self.run_program("--version")
        self.assertEqual(result.output, f"egress-report {os.environ['EGRESS_VERSION']}\n")
        self.assertEqual(result.status, 0)


class ConfigTest(ProgramTest):
    def test_no_configuration(self):
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT)
        self.assertEqual(result.report["configStatus"], "NO_CONFIG")

    def test_a_file(self):
        path = self.file("config.json", '{"route": {"auto_detect_interface": false}}')
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", path)
        self.assertEqual(result.report["egressSelectionPolicy"], "os_routed")

    def test_standard_input(self):
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", text="{")
        self.assertEqual(result.report["configStatus"], "JSON_PARSE_FAILED")

    def test_overrides_the_snapshot(self):
        result = self.diagnose_snapshot(HEALTHY_SNAPSHOT, "--config", "-",
                                        text='{"route": {"auto_detect_interface": true}}')
        self.assertEqual(result.report["activeEndpointStatus"], "OUTBOUND_NOT_FOUND")


class AnswerTest(ProgramTest):
    def endpoint_status(self, *arguments):
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", *arguments, text=SELECTOR)
        return result.report["activeEndpointStatus"]

    def answer(self, tag, text):
        return "--answer", f"{tag}={self.file('answer.json', text)}"

    def test_without_an_answer_the_selector_has_failed(self):
        self.assertEqual(self.endpoint_status(), "SELECTOR_TRANSPORT_FAILED")

    def test_a_choice(self):
        self.assertEqual(self.endpoint_status(*self.answer("proxy", '{"now": "b"}')), "OK")
        self.assertEqual(self.endpoint_status(*self.answer("proxy", '{"now": "a"}')),
                         "LEAF_HAS_NO_REMOTE_ENDPOINT")

    def test_answers_of_several_selectors(self):
        first = self.file("first.json", '{"now": "b"}')
        self.assertEqual(self.endpoint_status("--answer", f"other={first}",
                                              *self.answer("proxy", "{}")),
                         "SELECTOR_NOW_MISSING")

    def test_an_answer_for_an_unknown_outbound_gives_a_warning(self):
        for arguments in (self.answer("prxy", "{}"), ("--answer-failed", "prxy")):
            result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", *arguments,
                                            text=SELECTOR)
            self.assertEqual(result.error, "egress-report: --answer: the configuration has no "
                                           "outbound tagged 'prxy'\n")
            self.assertEqual(result.report["activeEndpointStatus"], "SELECTOR_TRANSPORT_FAILED")

    def test_each_unknown_outbound_gives_a_warning_in_the_order_of_the_options(self):
        text = '{"route": {"auto_detect_interface": true}, "outbounds": [{"tag": "b"}, {"tag": "a"}, ' \
               '{"tag": "b"}, {"tag": ""}, {}]}'
        failed = [word for tag in "zaybx" for word in ("--answer-failed", tag)]
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", *failed, text=text)
        self.assertEqual(re.findall(r"no outbound tagged '(.*)'", result.error), ["z", "y", "x"])
        self.assertEqual(re.findall(r"the outbound tagged '(.*)' is not a selector", result.error),
                         ["a", "b"])

    def test_an_answer_for_a_repeated_tag(self):
        """The first outbound with the tag is the one that is used."""
        text = '{"route": {"auto_detect_interface": true}, "outbounds": [{"tag": "a", "type": "vless"}, ' \
               '{"tag": "a", "type": "selector"}, {"tag": "b", "type": "urltest"}, {"tag": "b"}]}'
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", "--answer-failed", "a",
                                        "--answer-failed", "b", text=text)
        self.assertEqual(result.error, "egress-report: --answer: the outbound tagged 'a' is not a selector\n")

    def test_a_hint_that_names_nothing(self):
        for hint, error in [("x", "egress-report: --hint: the configuration has no outbound tagged 'x'\n"),
                            ("b", ""), ("", "")]:
            result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", "--hint", hint, text=SELECTOR)
            self.assertEqual((result.status, result.error), (1, error))

    def test_a_failed_answer(self):
        self.assertEqual(self.endpoint_status("--answer-failed", "proxy"),
                         "SELECTOR_TRANSPORT_FAILED")

    def test_overrides_the_snapshot(self):
        snapshot = EMPTY_SNAPSHOT | {"selectorAnswers": [
            {"selectorTag": "proxy", "status": "Ok", "now": "a"}]}
        result = self.diagnose_snapshot(snapshot, "--config", "-",
                                        *self.answer("proxy", '{"now": "b"}'), text=SELECTOR)
        self.assertEqual(result.report["activeEndpointStatus"], "OK")

    def test_tags_with_special_characters(self):
        config = '{"route": {"auto_detect_interface": true}, "outbounds": [' \
                 '{"tag": "proxy", "detour": "%s"}, {"tag": "%s", "type": "selector"}]}'
        answer = self.file("answer.json", "{}")
        for tag in ("[HK]", "[a,b]", "a=b", "=", "a b", "-x", "\u00e9"):
            with self.subTest(tag):
                result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", "-", "--answer",
                                                f"{tag}={answer}", text=config % (tag, tag))
                self.assertEqual(result.report["activeEndpointStatus"], "SELECTOR_NOW_MISSING")

    def test_a_failed_answer_overrides_the_snapshot(self):
        snapshot = EMPTY_SNAPSHOT | {"selectorAnswers": [
            {"selectorTag": "proxy", "status": "Ok", "now": "b"}]}
        result = self.diagnose_snapshot(snapshot, "--config", "-", "--answer-failed", "proxy",
                                        text=SELECTOR)
        self.assertEqual(result.report["activeEndpointStatus"], "SELECTOR_TRANSPORT_FAILED")


class HintTest(ProgramTest):
    def stale(self, *arguments):
        return self.diagnose_snapshot(HEALTHY_SNAPSHOT, *arguments).report["selectorHintStale"]

    def test_a_hint_on_the_walk_is_not_stale(self):
        self.assertFalse(self.stale("--hint", "proxy"))

    def test_another_hint_is_stale(self):
        self.assertTrue(self.stale("--hint", "other"))

    def test_an_empty_hint_overrides_the_snapshot(self):
        snapshot = HEALTHY_SNAPSHOT | {"selectorHint": "other"}
        self.assertTrue(self.diagnose_snapshot(snapshot).report["selectorHintStale"])
        result = self.diagnose_snapshot(snapshot, "--hint", "")
        self.assertFalse(result.report["selectorHintStale"])


# Every option, by whether it takes a value.
VALUE_OPTIONS = ("--config", "--main", "--answer", "--answers", "--answer-failed", "--hint", "--ask",
                 "--ask-header", "--ask-header-file", "--ask-unix", "--ask-ca", "--ask-timeout", "--pid",
                 "--process", "--user", "--snapshot", "--snapshots-from", "--save-snapshot", "--max-file-size",
                 "--html", "--observe", "--prometheus", "--resolve")
FLAGS = ("--anonymize", "--ask-anywhere", "--explain", "--help", "--not-anonymized", "--strict", "--udp",
         "--version")


class EmptyValueTest(ProgramTest):
    """An empty value after '=' is the value of its option; the next word is not."""

    def test_every_option_is_tested(self):
        output = self.run_program("--help").output
        self.assertEqual(set(re.findall(r"^  (?:-h,)?(--[a-z-]+)", output, re.MULTILINE)),
                         {*VALUE_OPTIONS, *FLAGS, "--json", "--watch"})

    def run_before_anonymize(self, word, snapshot):
        """Runs the program with `word` before options that anonymize and save a snapshot."""
        saved = self.folder / "saved.json"
        given = () if word == "--snapshot=" else ("--snapshot", self.snapshot_file(snapshot))
        result = self.run_program(*given, word, "--anonymize", "--save-snapshot", saved)
        return result, saved

    def test_the_next_word_is_never_the_value(self):
        snapshot = HEALTHY_SNAPSHOT | {"selectorHint": "other"}
        for option in VALUE_OPTIONS:
            with self.subTest(option):
                result, saved = self.run_before_anonymize(f"{option}=", snapshot)
                if option in ("--hint", "--answer-failed"):  # an empty tag is a tag
                    self.assertEqual(result.status, 0)
                    self.assertNotIn("10.0.0.7", saved.read_text())
                    saved.unlink()
                else:
                    self.assert_cannot_run(result, option)
                    self.assertFalse(saved.exists())

    def test_an_empty_hint_overrides_the_snapshot(self):
        snapshot = HEALTHY_SNAPSHOT | {"selectorHint": "other"}
        result, _ = self.run_before_anonymize("--hint=", snapshot)
        self.assertFalse(result.report["selectorHintStale"])

    def test_the_value_of_the_option_before_may_end_in_an_equals_sign(self):
        for hint in ("--hint=", "--anonymize=", "--config=", "="):
            with self.subTest(hint):
                snapshot = EMPTY_SNAPSHOT | {"selectorHint": "other"}
                for words in (["--hint", hint], [f"--hint={hint}"]):
                    result = self.diagnose_snapshot(snapshot, *words, "--save-snapshot", "-")
                    self.assertEqual(json.loads(result.output)["selectorHint"], hint)

    def test_a_flag_takes_no_value(self):
        for flag in FLAGS:
            for value in ("", "false", "true", "x"):
                with self.subTest(f"{flag}={value}"):
                    result, saved = self.run_before_anonymize(f"{flag}={value}", HEALTHY_SNAPSHOT)
                    self.assert_cannot_run(result, f"{flag}: takes no value")
                    self.assertFalse(saved.exists())


class StandardStreamsTest(ProgramTest):
    def test_a_snapshot_from_standard_input(self):
        result = self.run_program("--snapshot", "-", text=json.dumps(HEALTHY_SNAPSHOT))
        self.assertEqual(result.output, self.diagnose_snapshot(HEALTHY_SNAPSHOT).output)
        self.assertEqual((result.status, result.error), (0, ""))

    def test_an_answer_from_standard_input(self):
        config = self.file("config.json", SELECTOR)
        result = self.diagnose_snapshot(EMPTY_SNAPSHOT, "--config", config, "--answer", "proxy=-",
                                        text='{"now": "b"}')
        self.assertEqual(result.report["activeEndpointStatus"], "OK")

    def test_only_one_option_reads_standard_input(self):
        config, snapshot, answer = ("--config", "-"), ("--snapshot", "-"), ("--answer", "proxy=-")
        for arguments, names in [
                ([*config, *snapshot], "--config and --snapshot"),
                ([*answer, *snapshot], "--snapshot and --answer"),
                ([*config, *answer, "--pid", 1], "--config and --answer"),
                ([*answer, "--answer", "other=-", "--pid", 1], "--answer and --answer"),
                ([*answer, *snapshot, *config], "--config and --snapshot")]:
            result = self.run_program(*arguments, text=json.dumps(EMPTY_SNAPSHOT))
            self.assert_cannot_run(result)
            self.assertEqual(result.error,
                             f"egress-report: {names}: only one of them can read '-'\n")

    def test_a_file_named_minus(self):
        self.file("-", json.dumps(HEALTHY_SNAPSHOT))
        self.assertEqual(self.run_program("--snapshot", "./-", cwd=self.folder).status, 0)
        self.assert_cannot_run(self.run_program("--snapshot", "-", cwd=self.folder), "empty")

    def test_a_snapshot_to_standard_output_replaces_the_report(self):
        for given, status in [(HEALTHY_SNAPSHOT, 0), (EMPTY_SNAPSHOT, 1)]:
            for extra in ([], ["--explain"], ["--json=details"]):
                result = self.diagnose_snapshot(given, "--save-snapshot", "-", *extra,
                                                output="", cwd=self.folder)
                self.assertEqual((result.status, result.error), (status, ""))
                self.assertEqual(self.parsed_snapshot(result.output)["format"], "egress-snapshot")
                again = self.run_program("--snapshot", "-", "--save-snapshot", "-",
                                         text=result.output)
                self.assertEqual(again.output, result.output)
        self.assertFalse((self.folder / "-").exists())


class CannotRunTest(ProgramTest):
    def reject(self, *arguments, parts, **options):
        self.assert_cannot_run(self.run_program(*arguments, **options), *parts)

    def test_no_process_and_no_snapshot(self):
        self.reject(parts=["--pid, --process, --snapshot and a local --ask"])
        remote = ("--ask", "http://192.0.2.1/{tag}", "--ask-anywhere")
        self.reject(*remote, parts=["--pid, --process, --snapshot and a local --ask"])

    def test_an_empty_main_tag(self):
        self.reject("--main", "", "--pid", "1", parts=["--main", "empty"])

    def test_a_resolved_name_that_is_none(self):
        for row, part in [("name", "'name' is neither NAME=ADDRESS nor 'system'"),
                          ("=192.0.2.1", "'=192.0.2.1' is neither"), ("", "'' is neither"),
                          ("name=", "'' is not an address"), ("name=192.0.2", "'192.0.2' is not an address"),
                          ("System", "'System' is neither")]:
            self.reject("--resolve", row, "--pid", "1", parts=["--resolve: ", part])

    def test_a_time_limit_that_is_none(self):
        for text in ("", "x", "0", "-1", "61", "1s", "nan", "inf", "0.0001", " 1", "1e9"):
            self.reject("--ask", "http://127.0.0.1/{tag}", f"--ask-timeout={text}", "--pid", "1",
                        parts=["--ask-timeout: ", f"'{text}'"])

    def test_an_engine_that_cannot_be_asked(self):
        for url, part in [("http://127.0.0.1/", "{tag}"), ("ftp://127.0.0.1/{tag}", "http"),
                          ("http://192.0.2.1/{tag}", "loopback"), ("http://u:secret@127.0.0.1/{tag}", "header")]:
            result = self.run_program("--ask", url, "--pid", "1")
            self.assert_cannot_run(result, "--ask: ", part)
            self.assertNotIn("secret", result.error)
        self.reject("--ask", "http://127.0.0.1/{tag}", "--ask-unix", "", parts=["--ask-unix"])
    def test_an_unknown_option(self):
        self.reject("--proces", "x", parts=["--proces", "see egress-report --help"])

    def test_an_extra_argument(self):
        self.reject("--pid", os.getpid(), "config.json", parts=["config.json"])

    def test_an_option_without_its_value(self):
        self.reject("--pid", parts=["--pid"])

    def test_invalid_process_ids(self):
        for number in ("x", "0", "-1", "1x", "0x1", " 1", "", "99999999999"):
            self.reject(f"--pid={number}", parts=["--pid"])

    def test_no_such_process(self):
        self.reject("--pid", 2**22 + 1, parts=["--pid", 2**22 + 1])
        self.reject("--process", "no-such-process", parts=["no-such-process"])
        self.reject("--process", "", parts=["--process"])

    def test_a_process_that_has_ended(self):
        with subprocess.Popen(["sh", "-c", "echo zombie >/proc/$$/comm"]) as ended:
            os.waitid(os.P_PID, ended.pid, os.WEXITED | os.WNOWAIT)  # it stays a zombie
            self.assertTrue(Path(f"/proc/{ended.pid}").exists())
            self.reject("--pid", ended.pid, parts=["--pid", f"no process {ended.pid}"])
            self.reject("--process", "zombie", parts=["--process", "'zombie'"])

    def test_mutually_exclusive_options(self):
        self.reject("--pid", 1, "--process", "x", parts=["--pid", "--process"])
        self.reject("--pid", 1, "--snapshot", "x", parts=["--pid", "--snapshot"])
        self.reject("--process", "x", "--snapshot", "x", parts=["--process", "--snapshot"])

    def test_anonymize_without_save_snapshot(self):
        self.reject("--pid", 1, "--anonymize", parts=["--anonymize", "--save-snapshot"])

    def test_missing_files(self):
        missing = self.folder / "missing"
        snapshot = self.snapshot_file(EMPTY_SNAPSHOT)
        self.reject("--snapshot", missing, parts=["--snapshot", missing, "No such file"])
        self.reject("--snapshot", snapshot, "--config", missing,
                    parts=["--config", missing, "No such file"])
        self.reject("--snapshot", snapshot, "--answer", f"proxy={missing}",
                    parts=["--answer", missing, "No such file"])

    def test_empty_file_names(self):
        snapshot = self.snapshot_file(EMPTY_SNAPSHOT)
        self.reject("--snapshot", "", parts=["--snapshot", "No such file"])
        self.reject("--snapshot", snapshot, "--config", "", parts=["--config", "No such file"])
        self.assert_not_saved(self.run_program("--snapshot", snapshot, "--save-snapshot", ""),
                              "--save-snapshot", "No such file")
        self.reject("--snapshot", snapshot, "--answer", "proxy=", parts=["--answer", "No such file"])

    def test_directories_instead_of_files(self):
        snapshot = self.snapshot_file(EMPTY_SNAPSHOT)
        self.reject("--snapshot", snapshot, "--config", self.folder,
                    parts=["--config", self.folder, "Is a directory"])
        self.assert_not_saved(
            self.run_program("--snapshot", snapshot, "--save-snapshot", self.folder),
            "--save-snapshot: cannot write", self.folder, "Is a directory")

    def in_shell(self, command):
        return self.run_program("-c", command, program="sh", output="")

    def test_unwritable_standard_output(self):
        snapshot = f"--snapshot '{self.snapshot_file(EMPTY_SNAPSHOT)}'"
        for arguments in (snapshot, f"{snapshot} --explain", f"{snapshot} --save-snapshot -",
                          "--help", "--version"):
            self.assert_cannot_run(self.in_shell(f"'{PROGRAM}' {arguments} >/dev/full"),
                                   "cannot write to standard output", "No space left")
            self.assert_cannot_run(self.in_shell(f"'{PROGRAM}' {arguments} >&-"),
                                   "cannot write to standard output", "Bad file descriptor")

    def test_unreadable_standard_input(self):
        snapshot = f"--snapshot '{self.snapshot_file(EMPTY_SNAPSHOT)}'"
        for option, arguments in [("--config", f"{snapshot} --config -"),
                                  ("--answer", f"{snapshot} --answer proxy=-"),
                                  ("--snapshot", "--snapshot -")]:
            for redirection, reason in [("</", "Is a directory"), ("<&-", "Bad file descriptor")]:
                self.assert_cannot_run(self.in_shell(f"'{PROGRAM}' {arguments} {redirection}"),
                                       f"{option}: cannot read standard input: {reason}")

    def test_terminal_escape_sequences_are_encoded(self):
        hostile = "a\nb\x1b[31m\x07\x9b"
        shown = "a%0Ab%1B[31m%07%C2%9B"
        self.reject("--snapshot", hostile, parts=[shown])
        self.reject("--process", hostile, parts=[shown])
        self.reject("--" + hostile, parts=[shown])

    def test_the_value_of_json(self):
        for value in ("", "x", "Details", "false"):
            self.reject("--pid", os.getpid(), f"--json={value}",
                        parts=[f"--json: '{value}' is neither 'report' nor 'details'"], output="")
        self.reject("--pid", os.getpid(), "--json", "details", parts=["details", "not expected"], output="")
        self.reject("--pid", os.getpid(), "--json", "--explain", parts=["--json excludes --explain"],
                    output="")

    def test_the_seconds_of_observe(self):
        for value in ("", "0", "-1", "3601", "1s", "1.5", "4294967297"):
            self.reject("--pid", os.getpid(), "--observe", value,
                        parts=[f"--observe: '{value}' is not a number of seconds from 1 to 3600"])
        self.reject("--snapshot", "-", "--observe", "1", parts=["--snapshot excludes --observe"])

    def test_the_seconds_of_watch(self):
        for words in (["--watch", "0"], ["--watch", "3601"], ["--watch", ""], ["--watch", "1s"], ["--watch="],
                      ["--watch=0"], ["--watch=-1"]):
            value = words[1] if len(words) > 1 else words[0].partition("=")[2]
            self.reject("--pid", os.getpid(), *words,
                        parts=[f"--watch: '{value}' is not a number of seconds"], output="")
        self.reject("--pid", os.getpid(), "--watch", "-1", parts=["not expected: -1"])
        self.reject("--pid", os.getpid(), "--watch", "1", "2", parts=["not expected: 2"])
        for excluded in (["--snapshot", "-"], ["--save-snapshot", "-"], ["--observe", "1"]):
            for watch in (["--watch"], ["--watch", "1"], ["--watch=1"]):
                self.reject(*watch, *excluded, parts=["--watch", excluded[0], "excludes"])
        self.reject("--pid", os.getpid(), "--watch", "--explain", parts=["--watch", "excludes", "--explain"],
                    output="")

    def test_options_take_one_value(self):
        answer = self.file("answer.json", "{}")
        self.reject("--pid", os.getpid(), "--answer", f"a={answer}", "config.json",
                    parts=["config.json", "not expected"])
        self.reject("--pid", os.getpid(), "--answer-failed", "a", "b", parts=["not expected"])

    def test_an_answer_without_a_file(self):
        self.reject("--pid", 1, "--answer", "proxy", parts=["--answer", "proxy", "="])

    def test_two_answers_for_one_selector(self):
        self.reject("--pid", 1, "--answer", "a=x", "--answer-failed", "a", parts=["--answer", "'a'"])
        self.reject("--pid", 1, "--answer", "a=x", "--answer", "a=y", parts=["--answer", "'a'"])


if __name__ == "__main__":
    unittest.main()
