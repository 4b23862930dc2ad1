"""A real browser for the real-project tests: Debian's chromium, headless,
driven through the DevTools protocol on a loopback port.

The browser resolves no host name (every name maps to nothing) and uses no
proxy, and everything that talks to the network on its own (updates, sync,
metrics) is switched off, so the only traffic it makes is to the loopback
addresses of the pages it is sent to. Each Browser has a fresh profile
folder; stop() ends the browser with all its processes.

The protocol client is the Python standard library: a websocket (RFC 6455,
client side only, as much as the DevTools protocol uses) and JSON messages.
"""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import time

from .common import CheckFailed, kill_group, require, tail

FLAGS = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-default-apps", "--disable-extensions", "--disable-breakpad",
    "--disable-dev-shm-usage", "--no-default-browser-check", "--no-pings",
    "--disable-domain-reliability", "--disable-client-side-phishing-detection",
    "--no-proxy-server", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
]


def chromium_binary():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    raise CheckFailed("chromium is missing: install Debian's chromium "
                      "(scripts/test-setup.d/real-tools.sh installs it)")


class WebSocket:
    """The client side of one websocket connection (text frames only)."""

    def __init__(self, port, path, timeout=30):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise CheckFailed("the browser closed the DevTools connection during the handshake")
            head += chunk
        head, _, self.pending = head.partition(b"\r\n\r\n")
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status + b" ":
            raise CheckFailed(f"the browser refused the DevTools websocket: {status.decode('latin-1')}")

    def _read(self, count):
        while len(self.pending) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise CheckFailed("the browser closed the DevTools connection")
            self.pending += chunk
        data, self.pending = self.pending[:count], self.pending[count:]
        return data

    def _send_frame(self, opcode, payload):
        header = bytes([0x80 | opcode])
        length = len(payload)
        if length < 126:
            header += bytes([0x80 | length])
        elif length < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", length)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", length)
        mask = os.urandom(4)
        masked = bytes(byte ^ mask[index % 4] for index, byte in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self, timeout):
        """The next text message; socket.timeout when none comes in time."""
        message = b""
        while True:
            # Only the wait for a frame's first bytes may time out; a frame
            # that has begun is read to its end (or the connection is broken).
            self.sock.settimeout(timeout if not message and not self.pending else 30)
            first = self._read(1)[0]
            self.sock.settimeout(30)
            try:
                second = self._read(1)[0]
            except socket.timeout:
                raise CheckFailed("the browser stopped in the middle of a DevTools message")
            opcode = first & 0x0F
            length = second & 0x7F
            try:
                if length == 126:
                    length = struct.unpack(">H", self._read(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", self._read(8))[0]
                if second & 0x80:
                    mask = self._read(4)
                    payload = bytes(byte ^ mask[index % 4] for index, byte in enumerate(self._read(length)))
                else:
                    payload = self._read(length)
            except socket.timeout:
                raise CheckFailed("the browser stopped in the middle of a DevTools message")
            if opcode == 0x9:
                self._send_frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise CheckFailed("the browser closed the DevTools connection")
            if opcode in (0x0, 0x1, 0x2):
                message += payload
                if first & 0x80:
                    return message.decode("utf-8", "replace")

    def close(self):
        try:
            self._send_frame(0x8, b"")
        except OSError:
            pass
        self.sock.close()


class Browser:
    """One headless chromium with a fresh profile, and its DevTools connection."""

    def __init__(self, work, log):
        self.log = log
        self.profile = os.path.join(work, f"chromium-profile-{os.getpid()}-{time.monotonic_ns()}")
        os.makedirs(self.profile)
        argv = [chromium_binary(), *FLAGS, f"--user-data-dir={self.profile}"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # chromium's sandbox refuses to run as root
        argv.append("about:blank")
        self._out = open(log, "wb")
        self._out.write(("$ " + " ".join(argv) + "\n").encode())
        self._out.flush()
        env = {key: value for key, value in os.environ.items()
               if key.lower() not in ("http_proxy", "https_proxy", "all_proxy", "no_proxy")}
        self.process = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self._out,
                                        stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.socket = None
        self.next_id = 0
        self.events = []
        try:
            port, path = self._devtools_address()
            self.socket = WebSocket(port, path)
        except BaseException:
            self.stop()
            raise

    def _devtools_address(self):
        active = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.isfile(active):
                with open(active, encoding="utf-8") as handle:
                    lines = handle.read().split()
                if len(lines) >= 2:
                    return int(lines[0]), lines[1]
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise CheckFailed(f"chromium did not open its DevTools port:\n{tail(self.log)}")

    def call(self, method, params=None, session=None, timeout=60):
        """Sends one command and returns its result; events met meanwhile are kept."""
        self.next_id += 1
        ident = self.next_id
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise CheckFailed(f"the browser did not answer {method} in time")
            try:
                reply = json.loads(self.socket.receive(left))
            except socket.timeout:
                continue
            if reply.get("id") == ident:
                if "error" in reply:
                    raise CheckFailed(f"{method} failed: {reply['error']}")
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def open(self, url, timeout=60):
        """A new tab showing url, loaded; console and log entries are recorded."""
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        page = Page(self, session, url)
        for domain in ("Runtime", "Log", "Page"):
            self.call(f"{domain}.enable", session=session)
        navigated = self.call("Page.navigate", {"url": url}, session=session)
        require("errorText" not in navigated, f"the browser could not open {url}: {navigated.get('errorText')}")
        page.wait_for("location.href !== 'about:blank' && document.readyState === 'complete'",
                      f"{url} did not finish loading", attempts=int(timeout / 0.25))
        return page

    def stop(self):
        if self.socket is not None:
            self.socket.close()
            self.socket = None
        kill_group(self.process)
        if not self._out.closed:
            self._out.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, browser, session, url):
        self.browser = browser
        self.session = session
        self.url = url

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.browser.call("Runtime.evaluate",
                                   {"expression": expression, "awaitPromise": True,
                                    "returnByValue": True, "timeout": timeout * 1000},
                                   session=self.session, timeout=timeout + 5)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            text = details.get("exception", {}).get("description") or details.get("text")
            raise CheckFailed(f"{expression!r} threw in the page: {text}")
        return result.get("result", {}).get("value")

    def wait_for(self, expression, what, attempts=60, pause=0.25):
        """Evaluates expression until it is true (at most attempts times)."""
        for _ in range(attempts):
            if self.evaluate(expression):
                return
            time.sleep(pause)
        raise CheckFailed(f"{what}: {expression} stayed false; the page's text: "
                          f"{self.evaluate('document.body ? document.body.innerText : null')!r}")

    def errors(self):
        """Console errors, uncaught exceptions and error log entries of this page."""
        self.evaluate("0")  # takes in the events that have arrived meanwhile
        found = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            params = event.get("params", {})
            if event["method"] == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
                words = [str(arg.get("value", arg.get("description", ""))) for arg in params.get("args", [])]
                found.append("console." + params["type"] + ": " + " ".join(words))
            elif event["method"] == "Runtime.exceptionThrown":
                details = params.get("exceptionDetails", {})
                found.append("uncaught: " + str(details.get("exception", {}).get("description")
                                                or details.get("text")))
            elif event["method"] == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                entry = params["entry"]
                found.append(f"log ({entry.get('source')}): {entry.get('text')} {entry.get('url', '')}".rstrip())
        return found


def no_errors(page):
    found = page.errors()
    require(not found, f"{page.url} reported in the browser:\n" + "\n".join(found))
