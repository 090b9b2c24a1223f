#!/usr/bin/python3
"""How egress-report asks the engine which outbound a selector uses, and what it says when that fails."""

import json
import os
import socket
import subprocess
import sys
import time
import unittest

from engine_server import PATH, SECRET_IN_ANSWER, Certificate, Engine, closed_port, needs
from report_program import PROGRAM, ProgramTest

# Texts that may appear nowhere but in the files and requests that they are meant for.
SECRET = "s3cret-in-the-header"
SECRET_IN_URL = "s3cret-in-the-query"

# The longest chain that is followed: eight selectors, each chooses the next one, then the server.
CHAIN = [f"selector {number}" for number in range(2, 9)]
CHAIN_CHOICES = dict(zip(["proxy", *CHAIN], [*CHAIN, "leaf"]))

# A behaviour, the outcome of the query, the status of the endpoint, and the reason.
FAILURES = [
    ("401", "UNAUTHORIZED", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 401: a credential is missing or wrong"),
    ("403", "UNAUTHORIZED", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 403: a credential is missing or wrong"),
    ("404", "NOT_FOUND", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 404: the engine knows no selector of this tag"),
    ("400", "BAD_STATUS", "SELECTOR_TRANSPORT_FAILED", "HTTP status 400"),
    ("500", "BAD_STATUS", "SELECTOR_TRANSPORT_FAILED", "HTTP status 500"),
    ("503", "BAD_STATUS", "SELECTOR_TRANSPORT_FAILED", "HTTP status 503"),
    ("elsewhere", "BAD_STATUS", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 302: redirects are not followed"),
    ("to itself", "BAD_STATUS", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 302: redirects are not followed"),
    ("large", "TOO_LARGE", "SELECTOR_TRANSPORT_FAILED", "the answer has more than 1048576 bytes"),
    ("large in chunks", "TOO_LARGE", "SELECTOR_TRANSPORT_FAILED",
     "the answer has more than 1048576 bytes"),
    ("half an answer", "FAILED", "SELECTOR_TRANSPORT_FAILED",
     "{peer} closed the connection before the whole answer"),
    ("half a chunk", "FAILED", "SELECTOR_TRANSPORT_FAILED",
     "{peer} closed the connection before the whole answer"),
    ("no answer", "FAILED", "SELECTOR_TRANSPORT_FAILED",
     "{peer} closed the connection before the whole answer"),
    ("no HTTP", "FAILED", "SELECTOR_TRANSPORT_FAILED", "Unsupported protocol"),
    ("no JSON", "NOT_JSON", "SELECTOR_RESPONSE_MALFORMED", "the answer is not a JSON object"),
    ("an array", "NOT_JSON", "SELECTOR_RESPONSE_MALFORMED", "the answer is not a JSON object"),
    ("empty", "NOT_JSON", "SELECTOR_RESPONSE_MALFORMED", "the answer is not a JSON object"),
    ("204", "NOT_JSON", "SELECTOR_RESPONSE_MALFORMED", "the answer is not a JSON object"),
    ("no now", "NO_NOW", "SELECTOR_NOW_MISSING", 'the answer has no text under "now"'),
    ("now is a number", "NO_NOW", "SELECTOR_NOW_MISSING", 'the answer has no text under "now"'),
    ("now is empty", "NO_NOW", "SELECTOR_NOW_MISSING", 'the answer has no text under "now"'),
]
# The same of behaviours that last until the time limit, which is 100 ms here.
DELAYS = [
    ("silence", "TIMED_OUT", "SELECTOR_TRANSPORT_FAILED", "no whole answer within 100 ms"),
    ("slow bytes", "TIMED_OUT", "SELECTOR_TRANSPORT_FAILED", "no whole answer within 100 ms"),
    ("silence after the status", "UNAUTHORIZED", "SELECTOR_TRANSPORT_FAILED",
     "HTTP status 401: a credential is missing or wrong"),
]


def configuration(selectors):
    leaf = {"tag": "leaf", "type": "trojan", "server": "198.51.100.10", "server_port": 443}
    outbounds = [{"tag": tag, "type": "selector"} for tag in selectors] + [leaf]
    return json.dumps({"route": {"auto_detect_interface": True}, "outbounds": outbounds})


class AskTest(ProgramTest):
    def engine(self, *arguments, **options):
        engine = Engine(*arguments, **options)
        self.addCleanup(engine.stop)
        return engine

    def certificate(self, name):
        return Certificate(self.folder, name)

    def ask(self, url, *arguments, selectors=("proxy",), **options):
        """Asks at a URL about this process, which has no connection to the endpoint."""
        config = self.file("config.json", configuration(selectors))
        return self.run_program("--config", config, "--pid", os.getpid(), "--ask", url, *arguments,
                                **{"output": "--json=details"} | options)

    def assert_asked(self, result, *queries):
        """Compares the queries of the details: selector, outcome and reason of each."""
        found = [(row["selectorTag"], row["outcome"], row["reason"])
                 for row in result.report["input"]["queries"]]
        self.assertEqual(found, list(queries), result.error)

    def assert_answered(self, result, *tags):
        self.assert_asked(result, *((tag, "ANSWERED", "") for tag in tags))
        self.assertEqual(result.report["report"]["activeEndpointStatus"], "OK")

    def assert_failed(self, url, outcome, status, reason, *arguments, **options):
        """The query for the first selector failed so; the first sentence for people says so, too."""
        result = self.ask(url, *arguments, **options)
        self.assert_asked(result, ("proxy", outcome, reason))
        self.assertEqual(result.report["report"]["activeEndpointStatus"], status)
        self.assertEqual(result.status, 1)
        text = self.ask(url, *arguments, **options | {"output": ""}).output
        sentence = f"unknown: the engine did not tell the choice of the selector 'proxy': {reason}."
        self.assertEqual(" ".join(text.split())[:len(sentence)], sentence)  # it may take several lines


class AnswersTest(AskTest):
    def test_asks_for_the_choice_of_a_selector(self):
        for behaviour in ("answers", "answers in chunks", "answers, then closes"):
            with self.subTest(behaviour):
                engine = self.engine({"proxy": "leaf"}, behaviour)
                self.assert_answered(self.ask(engine.url()), "proxy")
                self.assertEqual([path for path, _ in engine.requests], ["/proxies/proxy"])

    def test_asks_until_the_walk_ends_over_one_connection(self):
        engine = self.engine(CHAIN_CHOICES)
        result = self.ask(engine.url(), selectors=CHAIN_CHOICES)
        self.assert_answered(result, "proxy", *CHAIN)
        self.assertEqual(len(engine.connections), 1)

    def test_connects_again_if_the_engine_closes_the_connection(self):
        for behaviour in ("answers, then closes", "closes at the second request"):
            with self.subTest(behaviour):
                engine = self.engine(CHAIN_CHOICES, behaviour)
                result = self.ask(engine.url(), selectors=CHAIN_CHOICES)
                self.assert_answered(result, "proxy", *CHAIN)
                self.assertEqual(len(engine.connections), 8)

    def test_asks_nine_times_at_most(self):
        tags = ["proxy", *(f"selector {number}" for number in range(2, 12))]
        engine = self.engine(dict(zip(tags, tags[1:])))
        result = self.ask(engine.url(), selectors=tags)
        self.assert_asked(result, *((tag, "ANSWERED", "") for tag in tags[:9]))
        self.assertEqual(result.report["report"]["activeEndpointStatus"], "SELECTOR_DEPTH_EXCEEDED")

    def test_stops_at_the_first_failure(self):
        engine = self.engine({"proxy": "selector 2"})
        result = self.ask(engine.url(), selectors=CHAIN_CHOICES)
        self.assert_asked(result, ("proxy", "ANSWERED", ""),
                          ("selector 2", "NOT_FOUND",
                           "HTTP status 404: the engine knows no selector of this tag"))
        self.assertEqual(len(engine.requests), 2)

    def test_does_not_ask_for_what_is_known(self):
        engine = self.engine(CHAIN_CHOICES)
        known = self.file("known.json", '{"now": "selector 3"}')
        answer = ("--answer", f"selector 2={known}")
        result = self.ask(engine.url(), *answer, selectors=CHAIN_CHOICES)
        self.assert_answered(result, "proxy", *CHAIN[1:])
        failed = ("--answer-failed", "proxy")
        self.assert_asked(self.ask(engine.url(), *failed))

    def test_does_not_ask_without_a_selector(self):
        engine = self.engine({})
        self.assert_asked(self.ask(engine.url(), selectors=()))
        self.assertEqual(engine.connections, [])

    def test_starts_at_the_main_tag(self):
        engine = self.engine({"main": "proxy", "proxy": "leaf"})
        result = self.ask(engine.url(), "--main", "main", selectors=("proxy", "main"))
        self.assert_answered(result, "main", "proxy")

    def test_encodes_the_tag(self):
        for path in (PATH, "/?selector={tag}", "/a/../{tag}/..", "/%7Btag%7D/{tag}?x=%20"):
            for tag in ("a/b", "..", "a b?c#d&e=f%20", "{tag}", "\u00fc\U0001f600", "a\r\nX: y", "%00",
                        "a\0b", "~-._"):
                with self.subTest(path=path, tag=tag):
                    engine = self.engine({tag: "leaf"}, path=path)
                    known = self.file("known.json", json.dumps({"now": tag}))
                    result = self.ask(engine.url(), "--answer", f"proxy={known}",
                                      selectors=["proxy", tag])
                    self.assert_answered(result, tag)

    def test_asks_over_each_way(self):
        path = self.folder / "engine.sock"
        localhost = self.certificate("DNS:localhost")
        numeric = self.certificate("IP:127.0.0.1")
        rows = [
            ("IPv4", {}, "127.0.0.1", []),
            ("another loopback address", {"address": "127.1.2.3"}, "127.1.2.3", []),
            ("a short address", {}, "127.1", []),
            ("a name", {}, "localhost", []),
            ("a name below it", {}, "engine.LOCALHOST", []),
            ("TLS, a name", {"certificate": localhost}, "localhost", ["--ask-ca", localhost.path]),
            ("TLS, an address", {"certificate": numeric}, "127.0.0.1", ["--ask-ca", numeric.path]),
        ]
        if socket.has_dualstack_ipv6():
            rows += [("IPv6", {"address": "::1"}, "[::1]", []),
                     ("a mapped address", {}, "[::ffff:127.0.0.1]", [])]
        for name, options, host, arguments in rows:
            with self.subTest(name):
                engine = self.engine({"proxy": "leaf"}, **options)
                self.assert_answered(self.ask(engine.url(host), *arguments), "proxy")
        with self.subTest("Unix"):
            self.engine({"proxy": "leaf"}, unix=path)
            self.assert_answered(self.ask(f"http://any.invalid{PATH}", "--ask-unix", path), "proxy")

    def test_finds_the_process_that_listens(self):
        engine = self.engine({"proxy": "leaf"})
        config = self.file("config.json", configuration(["proxy"]))
        result = self.run_program("--config", config, "--ask", engine.url(), output="--json=details")
        self.assert_answered(result, "proxy")
        self.assertEqual([row["id"] for row in result.report["processes"]], [os.getpid()])

    def test_uses_no_proxy_of_the_environment(self):
        proxy = self.engine({"proxy": "leaf"})
        engine = self.engine({"proxy": "leaf"})
        address = f"http://127.0.0.1:{proxy.port}/"
        names = ("http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY", "https_proxy")
        environment = os.environ | {name: address for name in names} | {"no_proxy": ""}
        self.assert_answered(self.ask(engine.url(), env=environment), "proxy")
        self.assertEqual(len(engine.requests), 1)
        self.assertEqual(proxy.connections, [])

    def test_sends_the_headers(self):
        engine = self.engine({"proxy": "leaf"}, needs("Authorization", f"Bearer {SECRET}"))
        file = self.file("headers", f"Authorization: Bearer {SECRET}\r\n\nX-Empty:\nAccept: a/b\n")
        result = self.ask(engine.url(), "--ask-header-file", file, "--ask-header", "X-Other: 1:2")
        self.assert_answered(result, "proxy")
        (_, headers), = engine.requests
        self.assertEqual(sorted(headers), [
            ("Accept", "a/b"), ("Authorization", f"Bearer {SECRET}"),
            ("Host", f"127.0.0.1:{engine.port}"), ("X-Empty", ""), ("X-Other", "1:2")])


class FailuresTest(AskTest):
    def test_an_answer_that_is_none(self):
        for behaviour, *expected in FAILURES:
            with self.subTest(behaviour):
                engine = self.engine({"proxy": "leaf"}, behaviour)
                peer = f"127.0.0.1:{engine.port}"
                outcome, status, reason = expected
                self.assert_failed(engine.url(), outcome, status, reason.format(peer=peer))
                self.assertEqual(len(engine.requests), 2)  # one of each call

    def test_no_answer_in_time(self):
        for behaviour, *expected in DELAYS:
            with self.subTest(behaviour):
                engine = self.engine({"proxy": "leaf"}, behaviour)
                self.assert_failed(engine.url(), *expected, "--ask-timeout", "0.1")

    def test_nobody_accepts_connections(self):
        with closed_port() as reserved:
            port = reserved.getsockname()[1]
            for host in ("127.0.0.1", "localhost"):
                with self.subTest(host):
                    self.assert_failed(f"http://{host}:{port}{PATH}", "REFUSED",
                                       "SELECTOR_TRANSPORT_FAILED",
                                       f"connection refused at {host}:{port}")

    def test_nobody_accepts_connections_at_the_path(self):
        absent, closed, file = self.folder / "absent", self.folder / "closed", self.file("file", "")
        with socket.socket(socket.AF_UNIX) as reserved:
            reserved.bind(str(closed))
        rows = [(absent, f"cannot connect to '{absent}': No such file or directory"),
                (closed, f"connection refused at '{closed}'"), (file, f"connection refused at '{file}'")]
        for path, reason in rows:
            with self.subTest(path.name):
                self.assert_failed(f"http://localhost{PATH}", "REFUSED", "SELECTOR_TRANSPORT_FAILED",
                                   reason, "--ask-unix", path)

    def test_certificates_that_are_not_trusted(self):
        ours, other = self.certificate("DNS:localhost"), self.certificate("DNS:other")
        engine = self.engine({"proxy": "leaf"}, certificate=ours)
        reason = "the certificate of {} is not trusted, or is for another name"
        rows = [("unknown", "localhost", []), ("of another", "localhost", ["--ask-ca", other.path]),
                ("for another name", "127.0.0.1", ["--ask-ca", ours.path])]
        for name, host, arguments in rows:
            with self.subTest(name):
                self.assert_failed(engine.url(host), "BAD_CERTIFICATE", "SELECTOR_TRANSPORT_FAILED",
                                   reason.format(f"{host}:{engine.port}"), *arguments)
                self.assertEqual(engine.requests, [])

    def test_certificates_that_cannot_be_read(self):
        engine = self.engine({"proxy": "leaf"}, certificate=self.certificate("DNS:localhost"))
        self.assert_failed(engine.url("localhost"), "BAD_CERTIFICATE", "SELECTOR_TRANSPORT_FAILED",
                           "the CA certificates cannot be read", "--ask-ca", self.file("junk", "junk"))

    def test_the_other_scheme(self):
        with_tls = self.engine({"proxy": "leaf"}, certificate=self.certificate("DNS:localhost"))
        self.assert_asked(self.ask(f"http://localhost:{with_tls.port}{PATH}"),
                          ("proxy", "FAILED",
                           f"localhost:{with_tls.port} closed the connection before the whole answer"))
        without = self.engine({"proxy": "leaf"})
        self.assert_asked(self.ask(f"https://localhost:{without.port}{PATH}"),
                          ("proxy", "FAILED", "SSL connect error"))


class RefusalsTest(AskTest):
    """Nobody is asked, because that is not possible in this way."""

    def test_other_hosts(self):
        for origin in ("http://192.0.2.1:9090", "http://engine.invalid:80", "https://[2001:db8::1]:443",
                       "http://0.0.0.0:80", "http://localhost.invalid:80"):
            with self.subTest(origin):
                self.assert_cannot_run(self.ask(origin + PATH), "--ask: ", origin, "neither a loopback")

    def test_a_name_without_an_address(self):
        # The empty part makes the resolver refuse it without asking a name server.
        self.assert_failed(f"http://engine..invalid:9090{PATH}", "NAME_NOT_FOUND",
                           "SELECTOR_TRANSPORT_FAILED", "no address found for engine..invalid:9090",
                           "--ask-anywhere")

    def test_unusable_urls(self):
        for url, reason in [
                ("http://localhost/", "{tag}"), ("http://localhost/#{tag}", "{tag}"),
                ("localhost:9090/{tag}", "http:// or https://"), ("ftp://localhost/{tag}", "http:// or"),
                (f"http://user:{SECRET}@localhost/{{tag}}", "user or a password"),
                (f"http://localhost:x/{{tag}}?{SECRET}", "Port number"), ("", "http://"),
                (f"http://192.0.2.1/{{tag}}?{SECRET}", "http://192.0.2.1:80 is neither")]:
            with self.subTest(url):
                result = self.ask(url)
                self.assert_cannot_run(result, "--ask: ", reason)
                self.assertNotIn(SECRET, result.error)

    def test_unusable_headers(self):
        url = f"http://localhost{PATH}"
        for line, reason in [(SECRET, "has no ':'"), (f": {SECRET}", "no valid name"),
                             (f"a b: {SECRET}", "no valid name"), (f"a: {SECRET}\rb", "line break"),
                             (f"a: {SECRET}\0", "NUL")]:
            with self.subTest(line):
                file = self.file("headers", f"Good: 1\n{line}\n")
                result = self.ask(url, "--ask-header-file", file)
                self.assert_cannot_run(result, "--ask-header-file: header 2 has ", reason)
                self.assertNotIn(SECRET, result.error)


class CredentialsTest(AskTest):
    def check_run(self, url, *arguments):
        """Runs the program with secrets, and searches everything that others can see for them."""
        saved = self.folder / "saved.json"
        headers = self.file("headers", f"Authorization: Bearer {SECRET}\n")
        config = self.file("config.json", configuration(["proxy"]))
        for output in ([], ["--json"], ["--json=details"], ["--explain"]):
            result = subprocess.run(
                [PROGRAM, "--config", config, "--pid", str(os.getpid()), "--ask", url,
                 "--ask-header-file", headers, "--save-snapshot", saved, *map(str, arguments), *output],
                capture_output=True, check=False)
            self.assertIn(result.returncode, (0, 1), result.stderr)
            texts = result.stdout + result.stderr + saved.read_bytes()
            for secret in (SECRET, SECRET_IN_URL, SECRET_IN_ANSWER):
                self.assertNotIn(secret.encode(), texts)
            saved.unlink()

    def test_no_output_has_any(self):
        limits = dict.fromkeys([row[0] for row in FAILURES] + ["answers"], "60")
        limits |= dict.fromkeys([row[0] for row in DELAYS], "0.1")
        path = f"/{{tag}}?key={SECRET_IN_URL}"
        for behaviour, limit in limits.items():
            with self.subTest(behaviour):
                engine = self.engine({"proxy": "leaf"}, behaviour, path=path)
                self.check_run(engine.url(), "--ask-timeout", limit)
                sent = {dict(headers)["Authorization"] for _, headers in engine.requests}
                self.assertEqual(sent, {f"Bearer {SECRET}"})
                self.assertEqual({url for url, _ in engine.requests}, {f"/proxy?key={SECRET_IN_URL}"})

    def test_no_output_has_any_if_nobody_was_asked(self):
        engine = self.engine({"proxy": "leaf"}, certificate=self.certificate("DNS:localhost"))
        path = f"/{{tag}}?key={SECRET_IN_URL}"
        self.check_run(f"https://localhost:{engine.port}{path}")
        self.check_run(f"http://engine..invalid{path}", "--ask-anywhere")
        self.check_run(f"http://localhost{path}", "--ask-unix", self.folder / "absent")
        with closed_port() as reserved:
            self.check_run(f"http://127.0.0.1:{reserved.getsockname()[1]}{path}")

    def test_the_list_of_processes_has_no_header_of_the_file(self):
        engine = self.engine({"proxy": "leaf"}, "silence")
        headers = self.file("headers", f"Authorization: Bearer {SECRET}\n")
        config = self.file("config.json", configuration(["proxy"]))
        with subprocess.Popen(
                [PROGRAM, "--config", config, "--pid", str(os.getpid()), "--ask", engine.url(),
                 "--ask-header-file", headers, "--ask-timeout", "60"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) as process:
            while not engine.requests:
                self.assertIsNone(process.poll())
                time.sleep(0.01)
            with open(f"/proc/{process.pid}/cmdline", "rb") as file:
                arguments = file.read()
            process.kill()
        self.assertIn(engine.url().encode(), arguments)
        self.assertNotIn(SECRET.encode(), arguments)


if __name__ == "__main__":
    sys.exit(unittest.main())
