"""Drive the motor H-bridge board from Python test harnesses.

A Board runs ``hbridge-cli session`` and speaks its JSON lines::

    import hbridge

    with hbridge.Board() as b:
        b.duty(40)
        b.start()
        b.wait_until("current_A", ">", 1.0, timeout=5)
        r = b.readings()
        b.stop()

Leaving the ``with`` block always stops the motor and ends the session, also when
the body raised. The tool's reasons for ending are exceptions: AdapterNotFound,
BoardNotAnswering, FaultSeen (with the fault's name), AdapterLost and
SessionEnded; a refused command raises CommandError, a wait that ran out of time
WaitTimeout. Python 3 standard library only.
"""

import collections
import dataclasses
import decimal
import json
import os
import queue
import subprocess
import threading
import time

__all__ = [
    "Board", "Reading", "HBridgeError", "CommandError", "WaitTimeout", "NoAnswer",
    "SessionEnded", "AdapterNotFound", "BoardNotAnswering", "FaultSeen", "AdapterLost",
]

# Readings whose value is a measurement; the others are status bits.
_ANALOGUE = ("battery_V", "current_A", "temperature_C")
_OPERATORS = ("<", "<=", ">", ">=", "==", "!=")
_KEEP = 100000  # readings and events kept until they are taken


class HBridgeError(Exception):
    """Base of every error of this module. exit_code is the tool's exit code once
    the session has ended (None while it runs); stderr is what it wrote there."""

    def __init__(self, message, exit_code=None, stderr=""):
        super().__init__(message)
        self.exit_code = exit_code
        self.stderr = stderr


class CommandError(HBridgeError):
    """The session refused a command ({"ok":false}). answer is the whole answer."""

    def __init__(self, message, answer=None):
        super().__init__(message)
        self.answer = answer or {}
        self.command = self.answer.get("command", "")


class WaitTimeout(CommandError, TimeoutError):
    """wait_until or expect_reply did not see what it waited for in time."""


class NoAnswer(HBridgeError, TimeoutError):
    """The session did not answer a command within the board's timeout."""


class SessionEnded(HBridgeError):
    """The session has ended (for a reason without an exception of its own)."""


class AdapterNotFound(SessionEnded):
    """No adapter was found, or another program holds it (exit code 2)."""


class BoardNotAnswering(SessionEnded):
    """The board did not answer the board test (exit code 3), or it stopped
    answering while the session ran (exit_code None then: the session goes on)."""


class FaultSeen(SessionEnded):
    """A fault was seen (exit code 4 with fail_on_fault); fault is its name."""

    def __init__(self, message, exit_code=None, stderr="", fault=None):
        super().__init__(message, exit_code, stderr)
        self.fault = fault


class AdapterLost(SessionEnded):
    """The adapter went away while the session ran (exit code 6)."""


_BY_EXIT_CODE = {2: AdapterNotFound, 3: BoardNotAnswering, 4: FaultSeen, 6: AdapterLost}


@dataclasses.dataclass(frozen=True)
class Reading:
    """One reading as the session took it. value is a float for battery_V,
    current_A and temperature_C, an int for bridge_faults and predriver_flags
    (whose lit flags are named in flags)."""

    name: str
    value: object
    t_ms: int = 0
    utc: str = ""
    flags: tuple = ()


def _word(value):
    """One word of a command line: the protocol separates words by blanks."""
    text = os.fspath(value) if isinstance(value, os.PathLike) else str(value)
    if not text or any(c.isspace() for c in text):
        raise ValueError("%r cannot be sent: a session command takes words without blanks" % (text,))
    return text


def _number(value):
    """A number as the session reads it: plain digits and a point, no exponent."""
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        raise TypeError("a number is needed, not %r" % (value,))
    if isinstance(value, int):
        return str(value)
    if value != value or value in (float("inf"), float("-inf")):
        raise ValueError("%r is not a number the session can compare with" % (value,))
    return format(decimal.Decimal(repr(value)), "f")


def _on_off(value):
    if isinstance(value, str):
        if value not in ("on", "off"):
            raise ValueError("on or off, not %r" % (value,))
        return value
    return "on" if value else "off"


def _ms(seconds):
    return str(max(0, int(round(seconds * 1000))))


def _byte(value):
    if isinstance(value, str):
        value = int(value, 16)
    if not 0 <= value <= 255:
        raise ValueError("%r is not a byte" % (value,))
    return "%02X" % value


class Board:
    """A running ``hbridge-cli session`` and the board behind it.

    cli: the tool (default: $HBRIDGE_CLI, else hbridge-cli on the PATH).
    args: further session options, e.g. ("--silence", "2", "--retries", "0").
    timeout: seconds a command's answer may take on top of its own wait, and
    the time close() gives the session to end.
    start_timeout: seconds the session may take to report the board.
    fail_on_fault: a fault ends the session (--fail-on-fault) and the next call
    raises FaultSeen with the fault's name.
    """

    def __init__(self, cli=None, args=(), timeout=10.0, start_timeout=60.0, fail_on_fault=False, env=None):
        self.cli = cli or os.environ.get("HBRIDGE_CLI") or "hbridge-cli"
        self.timeout = timeout
        self.fail_on_fault = fail_on_fault
        self.info = {}  # the "ready" event: firmware_revision, board_type, daughter_board, ...
        self._lock = threading.RLock()  # one command at a time
        self._cond = threading.Condition()  # guards what the reader thread keeps
        self._answers = queue.Queue()
        self._readings = collections.deque(maxlen=_KEEP)
        self._latest = {}
        self._events = collections.deque(maxlen=_KEEP)
        self._fault = None  # the last fault's name
        self._fault_pending = False
        self._silence_pending = None  # the silence event not yet reported
        self._ended = False  # standard output reached its end
        self._stale = 0  # answers still due to commands that were given up on
        self._closed = False
        self._reported = False  # the session's end was raised to the caller
        self._killed = False
        self._stderr = []
        command = [self.cli, "session"] + [str(a) for a in args]
        if fail_on_fault:
            command.append("--fail-on-fault")
        self._proc = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, bufsize=1, encoding="utf-8", errors="replace", env=env)
        self._reader = threading.Thread(target=self._read_stdout, name="hbridge-session-out", daemon=True)
        self._err_reader = threading.Thread(target=self._read_stderr, name="hbridge-session-err", daemon=True)
        self._reader.start()
        self._err_reader.start()
        with self._cond:
            ready = self._cond.wait_for(lambda: self.info or self._ended, start_timeout)
        if not ready:
            self._kill()
            self._release()
            raise BoardNotAnswering("the session did not report the board within %g s" % start_timeout,
                                    stderr=self.stderr)
        if not self.info:
            self._closed = self._reported = True
            error = self._end_error()
            self._release()
            raise error

    # -- what the session reported ------------------------------------------------

    def readings(self):
        """The readings taken since the last call (a list of Reading), oldest first."""
        with self._cond:
            out = list(self._readings)
            self._readings.clear()
        return out

    def latest(self, name):
        """The last Reading of that name (battery_V, current_A, ...), or None."""
        with self._cond:
            return self._latest.get(name)

    def events(self):
        """The other events (dicts: frame, reset, silence, answering, fault,
        play-ended, adapter-lost) since the last call, oldest first."""
        with self._cond:
            out = list(self._events)
            self._events.clear()
        return out

    def wait_event(self, event, timeout=None):
        """Waits for an event of that kind (e.g. "play-ended"), also one that came
        since events() was last called, takes it from the events and returns it."""
        timeout = self.timeout if timeout is None else timeout
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for e in self._events:
                    if e.get("event") == event:
                        self._events.remove(e)
                        return e
                if self._ended:
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    raise WaitTimeout("no %s event within %g s" % (event, timeout))
                self._cond.wait(left)
        self._reported = True
        raise self._end_error()

    @property
    def stderr(self):
        """What the session wrote on standard error so far."""
        with self._cond:
            return "".join(self._stderr)

    @property
    def running(self):
        """True while the session runs."""
        return self._proc.poll() is None and not self._ended

    # -- commands -------------------------------------------------------------------

    def duty(self, percent):
        """PWM duty, 0 to 100 %."""
        return self.command("duty", _number(percent))

    def freq(self, hz):
        """PWM frequency (16 to 30000 Hz); returns the frequency the board got."""
        return self.command("freq", _number(hz)).get("hz")

    def start(self):
        return self.command("start")

    def stop(self):
        return self.command("stop")

    def direction(self, which):
        """"forward" or "reverse"."""
        return self.command("direction", _word(which))

    def brake(self, to):
        """"vcc", "gnd" or "off"."""
        return self.command("brake", _word(to))

    def enable(self, on=True):
        return self.command("enable", _on_off(on))

    def clear_faults(self):
        return self.command("clear-faults")

    def register(self, n, value):
        """Sets configuration register n (1 to 3) of the Kestro pre-driver."""
        if isinstance(value, int):
            value = "0x%02X" % value
        return self.command("register", _number(n), _word(value))

    def watchdog(self, on=True):
        return self.command("watchdog", _on_off(on))

    def frame(self, *data):
        """Sends one frame: five bytes as ints, hex words, or one bytes object."""
        if len(data) == 1 and isinstance(data[0], (bytes, bytearray)):
            data = tuple(data[0])
        elif len(data) == 1 and isinstance(data[0], str):
            data = tuple(data[0].split())
        return self.command("frame", *(_byte(b) for b in data))

    def wait(self, ms):
        """Waits ms milliseconds in the session (readings keep coming)."""
        ms = int(round(float(_number(ms))))
        return self.command("wait", str(ms), wait=ms / 1000.0)

    def wait_until(self, reading, op, value, timeout=10.0):
        """Waits until a reading compares true with value (op: < <= > >= == !=);
        returns the reading's value then. WaitTimeout after timeout seconds."""
        if op not in _OPERATORS:
            raise ValueError("op is one of %s, not %r" % (" ".join(_OPERATORS), op))
        answer = self.command("wait-until", _word(reading), op, _number(value), "timeout", _ms(timeout),
                              wait=timeout)
        return answer.get("value")

    def expect_reply(self, group, command, timeout=10.0):
        """Waits for a reply frame of that group and command (bytes or hex words);
        returns its five bytes. WaitTimeout after timeout seconds."""
        answer = self.command("expect-reply", _byte(group), _byte(command), "timeout", _ms(timeout),
                              wait=timeout)
        return bytes.fromhex(answer.get("frame", ""))

    def play(self, path, repeat=1):
        """Plays a profile file from the PC; returns its number of rows. A
        "play-ended" event follows (wait_event("play-ended"))."""
        return self.command("play", _word(path), "repeat", _number(repeat)).get("rows")

    def stop_play(self):
        return self.command("stop-play")

    def download(self, path):
        """Puts a profile file into the board's offline buffer."""
        return self.command("download", _word(path))

    def offline(self, action, repeat=None):
        """"play" (repeat times), "stop" or "clear" the board's offline buffer."""
        words = [_word(action)] + ([_number(repeat)] if repeat is not None else [])
        return self.command("offline", *words)

    def record(self, path, format="csv"):
        """Records every reading into a file (csv, jsonl or wide)."""
        return self.command("record", _word(path), "format", _word(format))

    def record_off(self):
        return self.command("record", "off")

    def help(self):
        """The session's commands."""
        return self.command("help").get("commands")

    def command(self, *words, wait=0.0):
        """Sends one command line and returns its answer (a dict). Raises
        CommandError when it was refused, WaitTimeout when a wait ran out, the
        session's reason once it ended, NoAnswer when no answer came within
        wait + timeout seconds."""
        line = " ".join(_word(w) for w in words)
        if not line or line.startswith("#"):
            # The session passes such a line over without an answer.
            raise ValueError("a command must start with a command word, not %r" % line)
        with self._lock:
            try:
                self._check()
                answer = self._exchange(line, wait + self.timeout)
                if answer.get("ok") is not True:
                    self._check()  # a fault or a silence explains a refusal best
            except SessionEnded:
                self._reported = True
                raise
        if answer.get("ok") is not True:
            message = "%s: %s" % (answer.get("command") or line, answer.get("error", "refused"))
            raise (WaitTimeout if answer.get("timeout") else CommandError)(message, answer)
        return answer

    def quit(self):
        """Ends the session, as close()."""
        return self.close()

    def close(self):
        """Stops the motor (while the session lives), ends the session and waits
        for it; kills it when it does not end within timeout seconds. Returns its
        exit code, or raises what the session reported and nobody was told yet."""
        with self._lock:
            if self._closed:
                return self._proc.returncode
            self._closed = True
            error = None
            for line in ("stop", "quit"):
                if not self.running:
                    break
                try:
                    self._exchange(line, self.timeout)
                except SessionEnded as e:
                    error = e
                    break
                except NoAnswer:
                    break
            try:
                self._proc.stdin.close()
            except OSError:
                pass
            try:
                self._proc.wait(self.timeout)
            except subprocess.TimeoutExpired:
                self._kill()
            self._release()
            if self._killed or self._reported or self._proc.returncode == 0:
                return self._proc.returncode
            self._reported = True
            raise error or self._end_error()

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is None:
            self.close()
        else:
            try:
                self.close()
            except HBridgeError:
                pass  # the body's exception says more
        return False

    # -- inside -----------------------------------------------------------------------

    def _exchange(self, line, timeout):
        """Writes one line and takes its answer (the lock is held)."""
        while self._stale:
            try:
                late = self._answers.get_nowait()
            except queue.Empty:
                break
            if late is None:  # the end: kept for the code below
                self._answers.put(None)
                break
            self._stale -= 1
        try:
            self._proc.stdin.write(line + "\n")
            self._proc.stdin.flush()
        except (BrokenPipeError, OSError, ValueError):
            self._wait_end()
            raise self._end_error()
        deadline = time.monotonic() + timeout
        while True:
            try:
                answer = self._answers.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self._stale += 1
                raise NoAnswer("no answer to \"%s\" within %g s" % (line, timeout))
            if answer is None:  # the end of standard output
                self._answers.put(None)
                self._wait_end()
                raise self._end_error()
            if self._stale:
                self._stale -= 1
                continue
            return answer

    def _check(self):
        """Raises what the session reported since the last call."""
        with self._cond:
            ended = self._ended
            fault = self._fault if self._fault_pending and self.fail_on_fault else None
            silence = self._silence_pending
            self._silence_pending = None
        if ended or self._proc.poll() is not None:
            # A session that has exited is explained by its end: exit code and reason,
            # also when its reader has not yet seen the end of its output.
            self._wait_end()
            raise self._end_error()
        if fault is not None:
            raise FaultSeen("fault seen: %s" % fault, fault=fault, stderr=self.stderr)
        if silence is not None:
            raise BoardNotAnswering("the board stopped answering (no reply for %s s)" % silence.get("seconds"),
                                    stderr=self.stderr)

    def _wait_end(self):
        try:
            self._proc.wait(self.timeout)
        except subprocess.TimeoutExpired:
            self._kill()
        self._err_reader.join(self.timeout)

    def _end_error(self):
        code = self._proc.returncode
        if code is None:
            self._wait_end()
            code = self._proc.returncode
        stderr = self.stderr
        text = stderr.strip() or "(nothing on standard error)"
        if code == 0:
            return SessionEnded("the session has ended", exit_code=0, stderr=stderr)
        kind = _BY_EXIT_CODE.get(code, SessionEnded)
        message = "hbridge-cli session ended with exit code %s: %s" % (code, text)
        if kind is FaultSeen:
            if self._fault:
                message = "fault seen: %s (%s)" % (self._fault, message)
            return FaultSeen(message, exit_code=code, stderr=stderr, fault=self._fault)
        return kind(message, exit_code=code, stderr=stderr)

    def _release(self):
        """Closes the pipes once the readers have seen their end."""
        self._reader.join(self.timeout)
        self._err_reader.join(self.timeout)
        for pipe in (self._proc.stdin, self._proc.stdout, self._proc.stderr):
            try:
                pipe.close()
            except OSError:
                pass

    def _kill(self):
        self._killed = True
        try:
            self._proc.kill()
        except OSError:
            pass
        self._proc.wait()

    def _read_stdout(self):
        try:
            for line in self._proc.stdout:
                line = line.strip()
                if not line:
                    continue
                try:
                    message = json.loads(line)
                except ValueError:
                    message = {"event": "unreadable", "text": line}
                if not isinstance(message, dict):
                    message = {"event": "unreadable", "text": line}
                if "ok" in message:
                    self._answers.put(message)
                else:
                    self._event(message)
        except (OSError, ValueError):
            pass
        finally:
            with self._cond:
                self._ended = True
                self._cond.notify_all()
            self._answers.put(None)

    def _event(self, message):
        kind = message.get("event")
        with self._cond:
            if kind == "reading":
                name = message.get("reading", "")
                value = message.get("value")
                if isinstance(value, (int, float)) and not isinstance(value, bool):
                    value = float(value) if name in _ANALOGUE else int(value)
                r = Reading(name, value, message.get("t_ms", 0), message.get("utc", ""),
                            tuple(message.get("flags") or ()))
                self._readings.append(r)
                self._latest[name] = r
            else:
                if kind == "ready":
                    self.info = message
                elif kind == "fault":
                    self._fault = message.get("fault")
                    self._fault_pending = True
                elif kind == "silence":
                    self._silence_pending = message
                self._events.append(message)
            self._cond.notify_all()

    def _read_stderr(self):
        try:
            for line in self._proc.stderr:
                with self._cond:
                    self._stderr.append(line)
        except (OSError, ValueError):
            pass
