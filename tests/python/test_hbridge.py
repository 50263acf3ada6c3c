"""The hbridge Python module against the real hbridge-cli session and a real
board simulator (HBRIDGE_CLI and HBRIDGE_SIM name them, PYTHONPATH holds the
module). Every simulator publishes its adapter in the user's standard folder, so
these tests run one at a time. Waits have generous bounds; no upper bound on time
is asserted."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

import hbridge

SIM = os.environ.get("HBRIDGE_SIM", "hbridge-sim")
GUIDE = os.environ.get("HBRIDGE_GUIDE",
                       os.path.join(os.path.dirname(__file__), "..", "..", "docs", "user-guide.md"))
STOP = "01 01 03 00 00"
START = "01 01 03 00 01"


def last_motor_frame(frames):
    """The last start or stop the board received."""
    return [f for f in frames if f[:8] == START[:8]][-1]


def eventually(condition, what, timeout=30.0):
    """Waits until condition() is true; fails the test after timeout seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


class Simulator:
    """hbridge-sim with its console (standard input) and the log of every frame it received."""

    def __init__(self, folder, *args):
        self.log = os.path.join(folder, "sim.log")
        self.out = os.path.join(folder, "sim.out")
        with open(self.out, "w") as out:
            self.proc = subprocess.Popen([SIM, "--log", self.log, *args], stdin=subprocess.PIPE,
                                         stdout=out, stderr=subprocess.STDOUT, text=True)
        eventually(lambda: "hbridge-sim: adapter" in self._said(), "the simulator's adapter")

    def _said(self):
        with open(self.out) as f:
            return f.read()

    def console(self, command):
        """Types a command and waits until the simulator has taken it (it repeats it)."""
        echo = "hbridge-sim: %s\n" % command
        before = self._said().count(echo)
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()
        eventually(lambda: self._said().count(echo) > before, "the simulator to take " + command)

    def frames(self):
        """The frames received so far, once the log has been still for 300 ms."""
        last = None
        while True:
            with open(self.log) as f:
                lines = f.read().splitlines()
            if lines == last:
                return [line.split(" ", 1)[1] for line in lines]
            last = lines
            time.sleep(0.3)

    def close(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.write("quit\n")
                self.proc.stdin.close()
                self.proc.wait(30)
            except (OSError, subprocess.TimeoutExpired):
                self.proc.kill()
                self.proc.wait()


class WithSimulator(unittest.TestCase):
    """Each test gets a scratch folder and a simulator started with sim_args."""

    sim_args = ()

    def setUp(self):
        scratch = tempfile.TemporaryDirectory(prefix="hbridge-py-")
        self.addCleanup(scratch.cleanup)
        self.dir = scratch.name
        self.sim = Simulator(self.dir, *self.sim_args)
        self.addCleanup(self.sim.close)

    def board(self, **kwargs):
        b = hbridge.Board(**kwargs)
        self.addCleanup(b.close)
        return b


class ReadmeExample(WithSimulator):
    def test_duty_start_wait_until_readings_stop(self):
        with hbridge.Board() as b:
            self.assertEqual(b.info["board_type"], "Torq71A")
            self.assertEqual(b.info["daughter_board"], "Kestro")
            self.assertEqual(b.duty(40)["sent"][0]["frame"], "01 01 02 00 28")
            b.start()
            amps = b.wait_until("current_A", ">", 1.0, timeout=10)
            self.assertGreater(amps, 1.0)
            b.wait(400)
            r = b.readings()
            b.stop()
            self.assertTrue(all(x.t_ms >= r[-1].t_ms for x in b.readings()))  # taken: only newer ones follow
        by_name = {}
        for reading in r:
            self.assertIsInstance(reading, hbridge.Reading)
            by_name.setdefault(reading.name, []).append(reading)
        for name in ("battery_V", "current_A", "temperature_C"):
            self.assertTrue(by_name.get(name), name)
            self.assertTrue(all(type(x.value) is float for x in by_name[name]), name)
        self.assertTrue(all(11 < x.value < 13 for x in by_name["battery_V"]))
        self.assertTrue(any(1.0 < x.value < 1.5 for x in by_name["current_A"]))  # 40 % of 3 A
        for name in ("bridge_faults", "predriver_flags"):
            for x in by_name.get(name, []):
                self.assertIs(type(x.value), int)
                self.assertIsInstance(x.flags, tuple)
        t = [x.t_ms for x in r]
        self.assertEqual(t, sorted(t))
        self.assertEqual(b.latest("nothing"), None)
        self.assertEqual(b.latest("current_A").name, "current_A")
        frames = self.sim.frames()
        self.assertIn(START, frames)
        self.assertEqual(last_motor_frame(frames), STOP)


class Commands(WithSimulator):
    def test_every_command_is_taken_as_the_session_spells_it(self):
        profile = os.path.join(self.dir, "ramp.txt")
        with open(profile, "w", newline="") as f:
            f.write('0x01,0x01,0x02,0x00,0x14,"  ->  PWM duty 20 %"\r\n'
                    '0x01,0x10,0x04,0x00,0x64,"  ->  Delay 100 ms"\r\n')
        record = os.path.join(self.dir, "run.csv")
        b = self.board()
        self.assertIn("wait-until", b.help())
        self.assertIsInstance(b.freq(20000), int)
        cases = [  # (call, the frame it sends)
            (lambda: b.duty(25), "01 01 02 00 19"),
            (lambda: b.direction("reverse"), None),
            (lambda: b.direction("forward"), None),
            (lambda: b.brake("gnd"), None),
            (lambda: b.brake("off"), None),
            (lambda: b.enable(True), None),
            (lambda: b.watchdog(False), None),
            (lambda: b.clear_faults(), None),
            (lambda: b.register(2, 0x00), None),
            (lambda: b.frame(0x01, 0x0C, 0, 0, 0), "01 0C 00 00 00"),
            (lambda: b.frame("01 0C 00 00 00"), "01 0C 00 00 00"),
            (lambda: b.record(record, format="csv"), None),
            (lambda: b.wait(300), None),
            (lambda: b.record_off(), None),
            (lambda: b.download(profile), None),
            (lambda: b.offline("stop"), None),
            (lambda: b.offline("clear"), None),
        ]
        for call, frame in cases:
            answer = call()
            self.assertIs(answer["ok"], True, answer)
            if frame:
                self.assertIn(frame, [s["frame"] for s in answer["sent"]], answer)
        reply = b.expect_reply(0x01, 0x0C, timeout=10)
        self.assertEqual(reply[:2], b"\x01\x0c")
        self.assertEqual(len(reply), 5)
        self.assertEqual(b.play(profile, repeat=1), 2)
        self.assertEqual(b.wait_event("play-ended", timeout=30)["event"], "play-ended")
        with open(record) as f:
            self.assertIn("current_A", f.read())
        self.assertEqual(b.close(), 0)

    def test_a_refused_command_raises_and_the_session_goes_on(self):
        b = self.board()
        for words in [("spin",), ("duty", "abc"), ("duty", "150"), ("brake", "sideways"),
                      ("wait-until", "current_A", "~", "1"), ("frame", "01", "02")]:
            with self.subTest(words=words):
                with self.assertRaises(hbridge.CommandError) as caught:
                    b.command(*words)
                self.assertNotIsInstance(caught.exception, hbridge.WaitTimeout)
                self.assertEqual(caught.exception.command, words[0])
                self.assertTrue(caught.exception.answer.get("error"))
        self.assertIs(b.duty(10)["ok"], True)

    def test_waits_that_run_out_raise_wait_timeout(self):
        b = self.board()
        for call in [lambda: b.wait_until("current_A", ">", 100, timeout=0.5),
                     lambda: b.expect_reply(0x01, 0x7E, timeout=0.5)]:
            with self.assertRaises(hbridge.WaitTimeout) as caught:
                call()
            self.assertIsInstance(caught.exception, TimeoutError)
            self.assertIs(caught.exception.answer.get("timeout"), True)
        self.assertIs(b.duty(0)["ok"], True)

    def test_words_that_would_break_the_line_are_refused_before_sending(self):
        b = self.board()
        for call in [lambda: b.record("two words.csv"), lambda: b.play("a\nstart"),
                     lambda: b.wait_until("current_A", "=>", 1), lambda: b.frame(0x100)]:
            with self.assertRaises(ValueError):
                call()
        self.assertIs(b.stop()["ok"], True)


class Ending(WithSimulator):
    def test_the_context_manager_stops_the_motor_when_the_body_raises(self):
        # --keep-running: the session's own safety stop is off, the module's stop is seen alone.
        with self.assertRaises(ZeroDivisionError):
            with hbridge.Board(args=("--keep-running",)) as b:
                b.duty(30)
                b.start()
                b.wait_until("current_A", ">", 0.5, timeout=10)
                1 / 0
        self.assertEqual(b._proc.returncode, 0)
        frames = self.sim.frames()
        self.assertIn(START, frames)
        self.assertEqual(last_motor_frame(frames), STOP)

    def test_a_silent_board_at_start_is_not_answering(self):
        self.sim.console("silent on")
        with self.assertRaises(hbridge.BoardNotAnswering) as caught:
            hbridge.Board()
        self.assertEqual(caught.exception.exit_code, 3)
        self.assertIn("hbridge-cli:", str(caught.exception))

    def test_a_board_that_stops_answering_is_reported_on_the_next_call(self):
        b = self.board(args=("--silence", "1"))
        self.sim.console("silent on")
        b.wait_event("silence", timeout=30)
        with self.assertRaises(hbridge.BoardNotAnswering) as caught:
            b.duty(0)
        self.assertIsNone(caught.exception.exit_code)
        self.sim.console("silent off")
        b.wait_event("answering", timeout=30)
        self.assertIs(b.duty(0)["ok"], True)


    def test_the_sessions_end_is_raised_by_its_exit_code(self):
        # (what ends the session, the exception, the exit code); the simulator goes last.
        cases = [(lambda b: b._proc.terminate(), hbridge.SessionEnded, 143),
                 (lambda b: self.sim.close(), hbridge.AdapterLost, 6)]
        for end, kind, code in cases:
            with self.subTest(kind=kind.__name__):
                b = self.board()
                end(b)
                with self.assertRaises(kind) as caught:
                    eventually(lambda: not b.running, "the session to end")
                    b.duty(0)
                self.assertIs(type(caught.exception), kind)
                self.assertEqual(caught.exception.exit_code, code)
                self.assertIn("exit code %d" % code, str(caught.exception))
                self.assertEqual(b.close(), code)  # said once: closing does not raise it again


class Faults(WithSimulator):
    sim_args = ("--daughter", "pivon")

    def test_a_fault_raises_fault_seen_with_its_name_and_the_motor_stops(self):
        b = self.board(fail_on_fault=True)
        b.duty(20)
        b.start()
        self.sim.console("fault a ot")
        deadline = time.monotonic() + 30
        with self.assertRaises(hbridge.FaultSeen) as caught:
            while time.monotonic() < deadline:
                b.wait(100)
        fault = caught.exception.fault
        self.assertRegex(fault, r"^Over Temp.*\bHB_A$")
        self.assertIn(fault, str(caught.exception))
        # The session ends with the tool's exit code, and the same reason.
        with self.assertRaises(hbridge.FaultSeen) as ended:
            eventually(lambda: not b.running, "the session to end")
            b.stop()
        self.assertEqual(ended.exception.exit_code, 4)
        self.assertEqual(ended.exception.fault, fault)
        self.assertEqual(self.sim.frames()[-1], STOP)  # the session's own stop, last of all


    def test_a_fault_nobody_asked_about_is_raised_when_the_block_ends(self):
        with self.assertRaises(hbridge.FaultSeen) as caught:
            with hbridge.Board(fail_on_fault=True) as b:
                b.start()
                self.sim.console("fault b oc")
                eventually(lambda: not b.running, "the session to end")
        self.assertEqual(caught.exception.exit_code, 4)
        self.assertRegex(caught.exception.fault, r"^Over Current.*\bHB_B$")


class NoAdapter(unittest.TestCase):
    def test_no_adapter_is_adapter_not_found(self):
        with self.assertRaises(hbridge.AdapterNotFound) as caught:
            hbridge.Board()
        self.assertEqual(caught.exception.exit_code, 2)
        self.assertIn("hbridge-cli:", caught.exception.stderr)


class GuideExample(WithSimulator):
    def test_the_guides_pytest_example_as_written(self):
        with open(GUIDE) as f:
            text = f.read()
        section = text[text.index("## Scripting from Python"):]
        section = section[:section.index("\n## ", 1)]
        lines = section.splitlines()
        first = next(i for i, line in enumerate(lines) if line.startswith("    # test_motor.py"))
        code = []
        for line in lines[first:]:
            if line.strip() and not line.startswith("    "):
                break
            code.append(line[4:])
        path = os.path.join(self.dir, "test_motor.py")
        with open(path, "w") as f:
            f.write("\n".join(code).strip() + "\n")
        run = subprocess.run([sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", path],
                             cwd=self.dir, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertRegex(run.stdout, r"\b[2-9] passed\b")
        self.assertEqual(last_motor_frame(self.sim.frames()), STOP)


if __name__ == "__main__":
    unittest.main()
