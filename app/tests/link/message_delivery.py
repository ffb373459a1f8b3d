#!/usr/bin/env python3
"""Messages arrive exactly once and in order across a ship's faulty link.

Usage: message_delivery.py BUILD_DIR SOURCE_DIR [sqlite|postgresql]

Starts the back-end with the demo data (on SQLite, or on the PostgreSQL database named by
VELMORA_TEST_POSTGRES, as server/tests/with-postgres.sh sets it) behind the link simulator, and
plays the real app headless (velmora-drive) on two phones:

- the crew member's phone writes to his wife and replies to the fleet while the link fails
  every way an upload can: typed offline, the answer lost after the server stored the upload
  (reset, cut), the app killed during an upload; then it pulls fleet messages over a link slower
  than one check;
- the wife's phone pulls them while the link fails every way a pull can: the answer cut, reset
  after the server wrote it, a 502 from a proxy, an answer slower than the app's time-out, the
  app killed during the pull.

Then each message must be in the server's store once, in the recipient app's database once, in
the order it was written, and every pulled message acknowledged.
"""

import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

BUILD, SOURCE = sys.argv[1], sys.argv[2]
ENGINE = sys.argv[3] if len(sys.argv) > 3 else "sqlite"

CREW = dict(user="juan.delacruz", password="Seafarer#2024", sim="09171234567", cid="10021", module="module3",
            news="module1")
WIFE = dict(user="maria.delacruz", password="Allotment#2024", sim="09281234567", cid="20031", module="module23",
            news="module21")
FLEET = "FLT-ASIA1"

# Every text of this run carries a mark, so the seeded conversation never counts.
TEXTS = ["ship-offline", "ship-reset", "ship-cut", "ship-killed", "ship-last"]
REPLY = "ship-fleet-reply"
FLEET_TEXTS = ["ship-fleet-one", "ship-fleet-two"]


def fail(message, *logs):
    print("FAILED: " + message)
    for log in logs:
        print(log)
    sys.exit(1)


class Process:
    """A program that prints 'listening on HOST:PORT' (and more such lines) when it is ready."""

    def __init__(self, argv, log_path, wanted):
        self.log_path = log_path
        self.proc = subprocess.Popen(argv, stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        self.found = {}
        deadline = time.time() + 20
        while time.time() < deadline and len(self.found) < len(wanted):
            text = open(log_path).read()
            for key in wanted:
                match = re.search(r"^" + key + r" on (\S+)$", text, re.M)
                if match:
                    self.found[key] = match.group(1)
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        if len(self.found) < len(wanted):
            fail("%s did not start" % argv[0], open(log_path).read())

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def sign_in(who):
    return """
settle
tap fields/txtUsername
type {user}
tap fields/txtPassword
type {password}
tap fields/btnSignin
settle 30000
tap simValidator/txtSmsCode
type-sms-code {sim}
tap simValidator/btnConfirm
settle 30000
tap checkBox
tap btnOption1
settle 30000
frames 30
settle
tap btnOk
frames 10
""".format(**who)


def open_messenger(who):
    # No settle once the messenger shows: its pulls may be held open by the server.
    return """
tap hamburger
frames 5
settle
frames 40
tap {module}
run-seconds 2
""".format(**who)


def step(label):
    # A line in the phone's output for each step, read when a run fails.
    return "sql SELECT 'STEP {0}', COUNT(*) FROM messages WHERE message LIKE 'ship-%'\n".format(label)


def leave_messenger(who):
    return """
tap hamburger
frames 40
tap {news}
run-seconds 1
""".format(**who)


def open_thread(contact):
    return "tap contact{0}\nrun-seconds 1\n".format(contact)


def send(text):
    return """
tap messageBar/txtMessage
frames 5
type {0}
tap messageBar/btnSend
frames 5
""".format(text)


def uploaded(text, seconds=60):
    return ("await-sql {1} 1 SELECT COUNT(*) FROM messages WHERE message = '{0}' "
            "AND datetime_uploaded IS NOT NULL\n").format(text, seconds)


def crew_phone():
    script = sign_in(CREW) + open_messenger(CREW) + open_thread(WIFE["cid"])
    # Typed offline: every request fails until the link comes back.
    script += "link fault 502 count=1000\n" + send(TEXTS[0]) + "run-seconds 7\n"
    script += "expect-visible text:" + TEXTS[0] + "\n"
    script += "link clear\n" + uploaded(TEXTS[0])
    # The server stores the upload, but its answer never reaches the phone.
    script += "link fault reset-after-write path=pushmessage count=2\n" + send(TEXTS[1]) + uploaded(TEXTS[1])
    script += "link fault cut-after=20 path=pushmessage count=1\n" + send(TEXTS[2]) + uploaded(TEXTS[2])
    # Killed while the upload is on its way: the next start sends it again.
    script += "link fault delay-answer=5000 path=pushmessage count=1\n" + send(TEXTS[3]) + "run-seconds 2\nrestart\n"
    script += "settle 30000\n" + open_messenger(CREW) + uploaded(TEXTS[3])
    script += open_thread(WIFE["cid"]) + send(TEXTS[4]) + uploaded(TEXTS[4])
    # A reply to the fleet whose answer is lost.
    script += "tap chatDetails/btnReturn\nrun-seconds 1\n" + open_thread("0")
    script += "link fault reset-after-write path=RespondToFleetMessage count=2\n" + send(REPLY) + uploaded(REPLY)
    # Fleet pulls slower than a check: each fleet message must land once.
    script += "link fault delay-answer=6000 path=getfleetmessage\n"
    script += "admin send-fleet-message --fleet {0} --body {1}\n".format(FLEET, FLEET_TEXTS[0])
    script += "run-seconds 14\n"
    script += "admin send-fleet-message --fleet {0} --body {1}\n".format(FLEET, FLEET_TEXTS[1])
    script += "await-sql 60 1 SELECT COUNT(*) FROM messages WHERE message = '{0}'\n".format(FLEET_TEXTS[1])
    script += "link clear\nrun-seconds 8\n"
    script += "sql SELECT 'ROW', message FROM messages WHERE message LIKE 'ship-fleet-%' ORDER BY ID\n"
    return script


def wife_phone():
    # Each opening of the messenger pulls at once; leaving it stops the checks, so each fault
    # below takes exactly one pull, and that pull carries every waiting message.
    script = sign_in(WIFE)
    # The HTTP client sends a GET again, once, when its connection is reset before an answer: a
    # reset takes two.
    for fault, count in (("cut-after=200", 1), ("reset-after-write", 2), ("502", 1)):
        script += "link fault {0} path=popmessage count={1}\n".format(fault, count)
        script += open_messenger(WIFE) + leave_messenger(WIFE) + step(fault)
    # Slower than the app's time-out (3 s of silence here): the answer comes after it gave up.
    script += "link fault delay-answer=5000 path=popmessage count=1\n" + open_messenger(WIFE) + "run-seconds 3\n"
    script += leave_messenger(WIFE) + step("slower than the time-out")
    # Killed during a pull: the server has answered, the answer is on its way.
    script += "link fault delay-answer=5000 path=popmessage count=1\n" + open_messenger(WIFE)
    script += step("before the kill") + "restart\nsettle 30000\n" + open_messenger(WIFE)
    script += ("await-sql 90 {0} SELECT COUNT(*) FROM messages WHERE sender_cid = '{1}' "
               "AND message LIKE 'ship-%'\n").format(len(TEXTS), CREW["cid"])
    # Nothing more may come: the acknowledgements are in, no pull offers them again.
    script += "run-seconds 12\n"
    script += ("sql SELECT 'ROW', message FROM messages WHERE sender_cid = '{0}' AND message LIKE 'ship-%' "
               "ORDER BY ID\n").format(CREW["cid"])
    return script


def play(name, script, work, env, settings=""):
    data = os.path.join(work, name)
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "settings.ini"), "w") as ini:
        ini.write(settings)
    drive = os.path.join(BUILD, "app/tools/velmora-drive/velmora-drive")
    result = subprocess.run([drive, "--server", env["VELMORA_APP_SERVER"], "--data", data,
                             "--keys", data + "-keys"], input=script,
                            capture_output=True, text=True, env=env, timeout=600)
    if result.returncode != 0:
        fail("the %s's phone: velmora-drive ended with status %d" % (name, result.returncode),
             result.stdout[-4000:], result.stderr[-4000:])
    print("\n".join(line for line in result.stdout.splitlines() if line.startswith("STEP ")))
    return [line.split(" | ", 1)[1] for line in result.stdout.splitlines() if line.startswith("ROW | ")]


def server_rows(store, sql):
    if store.startswith("sqlite:"):
        with sqlite3.connect(store[len("sqlite:"):]) as db:
            return [tuple(str(v) for v in row) for row in db.execute(sql)]
    out = subprocess.run(["psql", store, "-At", "-F", "|", "-c", sql], capture_output=True, text=True, check=True)
    return [tuple(line.split("|")) for line in out.stdout.splitlines() if line]


def expect(what, got, wanted, *logs):
    if got != wanted:
        fail("%s: expected %r, got %r" % (what, wanted, got), *logs)


def main():
    work = tempfile.mkdtemp(prefix="velmora-delivery.")
    if ENGINE == "sqlite":
        store = "sqlite:" + os.path.join(work, "server.db")
    else:
        store = os.environ["VELMORA_TEST_POSTGRES"]
    outbox = os.path.join(work, "sms-outbox.txt")
    server = Process([os.path.join(BUILD, "server/velmora-server"), "--listen", "127.0.0.1:0", "--store", store,
                      "--seed", os.path.join(SOURCE, "server/seed/demo.json"), "--sms-outbox", outbox,
                      "--uploads", os.path.join(work, "uploads")], os.path.join(work, "server.log"), ["listening"])
    link = Process([os.path.join(BUILD, "tools/velmora-link/velmora-link"), "--listen", "127.0.0.1:0",
                    "--upstream", server.found["listening"], "--control", "127.0.0.1:0"],
                   os.path.join(work, "link.log"), ["listening", "control"])
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", VELMORA_SMS_OUTBOX=outbox,
               VELMORA_ADMIN=os.path.join(BUILD, "server/velmora-admin"), VELMORA_STORE=store,
               VELMORA_LINK_CONTROL=link.found["control"],
               VELMORA_APP_SERVER="http://%s/" % link.found["listening"])
    logs = lambda: (open(server.log_path).read()[-6000:],)
    try:
        fleet_rows = play("crew", crew_phone(), work, env)
        expect("the fleet thread on the crew member's phone", fleet_rows, [REPLY] + FLEET_TEXTS, *logs())
        # A short patience, so the run does not wait out the phone's time-out on a late answer.
        wife_rows = play("wife", wife_phone(), work, env, "request_timeout_ms = 3000\n")
        expect("the wife's phone", wife_rows, TEXTS, *logs())
        stored = server_rows(store, "SELECT body, delivered FROM messages WHERE sender = '%s' AND body LIKE 'ship-%%' "
                                    "ORDER BY id" % CREW["cid"])
        expect("the server's messages", stored, [(t, "1") for t in TEXTS], *logs())
        replies = server_rows(store, "SELECT body FROM fleet_responses WHERE body = '%s'" % REPLY)
        expect("the server's fleet replies", replies, [(REPLY,)], *logs())
    finally:
        link.stop()
        server.stop()
    shutil.rmtree(work, ignore_errors=True)
    print("every message arrived once, in order (%s)" % ENGINE)


main()
